#pragma once

namespace tervalo {

// The cloud's extent in the scene frame, published whole. `getAxis`: it holds at least one
// point. maxAxisValue and minAxisValue copy the height range (scene y).
struct CloudExtent {
    float maxAxisX = 0, maxAxisY = 0, maxAxisZ = -99999;
    float minAxisX = 0, minAxisY = 0, minAxisZ = 99999;
    float maxAxisValue = 0, minAxisValue = 0;
    bool getAxis = false;

    // The extent after pointClear.
    static CloudExtent cleared() {
        CloudExtent e;
        e.maxAxisX = e.maxAxisY = e.maxAxisZ = -99999;
        e.minAxisX = e.minAxisY = e.minAxisZ = 99999;
        return e;
    }
};

}  // namespace tervalo
