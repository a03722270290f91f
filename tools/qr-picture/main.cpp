// tervalo-qr-picture: writes a QR code of a text as a PNG picture, for the tests and the scan
// panel's screenshot (a label to hold in front of the camera, or a picture for the gallery).

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/peripherals/qt_frame_sources.hpp"
#include "platform/qr/zxing_qr_decoder.hpp"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("usage: tervalo-qr-picture TEXT FILE.png [SIZE]\n", stderr);
        return 2;
    }
    const int size = argc == 4 ? std::atoi(argv[3]) : 400;
    if (size < 21 || size > 8192) {
        std::fputs("tervalo-qr-picture: SIZE is 21 to 8192 pixels\n", stderr);
        return 2;
    }
    const QImage image =
        tervalo::platform::imageOf(tervalo::platform::qrCodePicture(argv[1], size));
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "tervalo-qr-picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
