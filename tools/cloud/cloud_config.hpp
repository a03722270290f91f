#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tervalo::cloud {

// Everything the service is told at start; see usageText() for the options that set it.
struct CloudConfig {
    std::string dataDir;
    std::string bindAddress = "127.0.0.1";
    int apiPort = 8866;    // plain HTTP: checks, uploads, versions, the package
    int viewerPort = 443;  // HTTPS: the web viewer
    bool viewer = true;    // false: the API alone, no certificate needed
    std::string certFile;  // PEM certificate of the viewer
    std::string keyFile;   // its PEM private key
    std::string webDir;    // the viewer's page and its installed three.js
    uint64_t maxUploadBytes = uint64_t{16} << 30;
    int pointBudgetMillions = 1;      // the thinned view the viewer loads first
    int maxPointBudgetMillions = 16;  // the most a page may ask for
    std::string appVersion;           // "/checkAppVersion/"; empty: not published
    std::map<std::string, std::string> firmwareVersions;  // model -> newest firmware
    std::string packageFile;                              // "/download/Tervalo"; empty: none
    std::string portsFile;                                // the bound ports, "api=N" and "viewer=N"
};

}  // namespace tervalo::cloud
