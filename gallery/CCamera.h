#pragma once

#include <string>

#include "gallery/CWalkmap.h"
#include "gallery/GalleryMath.h"
#include "imaging/Stopwatch.h"

// What the gallery window tells the camera: where the cursor is and which walking buttons are
// held. The window writes it, the camera reads it at every update.
struct CameraInput {
    int cursorX = 0;
    int cursorY = 0;
    bool forward = false;
    bool back = false;
    bool strafeLeft = false;
    bool strafeRight = false;
};

// The visitor: the cursor steers the view, the buttons walk and strafe, and the walk map keeps
// the eye inside the rooms, at its height above the floor, and off the walls. Motion is
// measured on the stopwatch (the clock service's counter): one step per thirtieth of a second.
class CCamera {
public:
    // Starts the stopwatch, puts the cursor position at the screen's centre, loads the model
    // folder's "walkmap.bmp" and resets the view.
    CCamera(int screenWidth, int screenHeight, const std::string& modelFolder, CameraInput& input);
    virtual ~CCamera() = default;

    // Eye (0, 2, 0) looking toward -z, running, one update.
    void Reset();
    // One frame's motion from the time since the last update and the input.
    void Update();

    void MoveForward(float d);
    void Strafe(float d);
    void Pitch(float degrees);
    void Yaw(float degrees);
    // The eye at the walk map's height plus 2, the view keeping its direction.
    void Normalize();
    void HeadBob();

    Vec3 eye;
    Vec3 lookAt;
    Vec3 up;
    float pitchRange = 150.0f;
    float pitch = 0.0f;
    float groundHeight = 0.0f;
    float bobPhase = 0.0f;
    Vec3 lastEye;
    bool fast = false;
    bool running = false;
    bool collision = true;
    CWalkmap walkmap;

private:
    // The step with the parts that would leave -49 .. 49 or enter a wall taken out.
    Vec3 Clipped(Vec3 step) const;

    CameraInput& m_input;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    Stopwatch m_stopwatch;
};
