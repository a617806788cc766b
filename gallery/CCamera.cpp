/*
 * Moves the visitor's eye each frame. Update turns the time since its last call into steps at 30
 * per second, then walks and strafes from the held buttons through Clipped, which keeps the eye
 * within ±49 and slides it along walk-map walls. It then aims the view from the cursor. Normalize
 * sets the eye on the floor, and HeadBob adds a dip from the distance walked.
 */
#include "gallery/CCamera.h"

#include <cmath>

#include "platform/Services.h"

using namespace gallerymath;

namespace {

constexpr float kBound = 49.0f;
constexpr float kEyeHeight = 2.0f;
constexpr float kForwardStep = 0.04f;
constexpr float kStrafeStep = 0.1f;
constexpr float kTiny = 1e-6f;

}  // namespace

CCamera::CCamera(int screenWidth, int screenHeight, const std::string& modelFolder, CameraInput& input)
    : m_input(input), m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
    m_stopwatch.Reset();
    m_input.cursorX = screenWidth / 2;
    m_input.cursorY = screenHeight / 2;
    if (modelFolder.empty())
        platform::messageBox(nullptr, "Path to walkmap not set.", "gallery");
    walkmap.Load(modelFolder + "walkmap.bmp");
    Reset();
    lastEye = eye;
    fast = false;
}

void CCamera::Reset()
{
    eye = {0.0f, kEyeHeight, 0.0f};
    lookAt = {0.0f, kEyeHeight, -1.0f};
    up = {0.0f, 1.0f, 0.0f};
    lastEye = eye;
    running = true;
    Update();
}

void CCamera::Update()
{
    if (m_screenWidth <= 0 || m_screenHeight <= 0 || !running)
        return;
    const float t = m_stopwatch.Seconds();
    m_stopwatch.Reset();
    if (t == 0.0f)
        return;
    // Example: 0.02 s gives s = 0.6; a 0.1 s stall gives 3, which is cut back to 1.
    float s = t * 30.0f;
    // A long frame counts as one step, not several: a stall never throws the visitor forward.
    if (s >= 2.0f)
        s = 1.0f;
    if (fast)
        s *= 3.0f;
    if (s > 100.0f)
        return;

    if (m_input.forward)
        MoveForward(s * kForwardStep);
    if (m_input.back)
        MoveForward(s * -kForwardStep);
    if (m_input.strafeLeft)
        Strafe(s * -kStrafeStep);
    if (m_input.strafeRight)
        Strafe(s * kStrafeStep);

    const float hh = float(m_screenHeight / 2);
    // Cursor rows above the centre tilt the view up: y = 0 gives (hh - 0) / hh = 1, so the full
    // pitchRange of 150 degrees.
    Pitch((hh - float(m_input.cursorY)) / hh * pitchRange);
    // The cursor x is divided by hw before it is taken from hw: one screen width of travel turns
    // the view by a full circle, and at the centre of an even width it faces -z.
    const float hw = float(m_screenWidth / 2);
    Yaw(-180.0f * (hw - float(m_input.cursorX) / hw));
    Normalize();
    HeadBob();
}

Vec3 CCamera::Clipped(Vec3 step) const
{
    if (!collision)
        return step;
    if (eye.x + step.x < -kBound || eye.x + step.x > kBound)
        step.x = 0.0f;
    if (eye.z + step.z < -kBound || eye.z + step.z > kBound)
        step.z = 0.0f;
    // The axes are tested alone only when the whole step enters a wall; each axis whose lone move
    // also enters one is zeroed.
    if (walkmap.IsWall(eye.x + step.x, eye.z + step.z)) {
        // Slide along the wall: keep the part of the move that does not enter it.
        const bool wallAlongX = walkmap.IsWall(eye.x + step.x, eye.z);
        const bool wallAlongZ = walkmap.IsWall(eye.x, eye.z + step.z);
        if (wallAlongX)
            step.x = 0.0f;
        if (wallAlongZ)
            step.z = 0.0f;
    }
    return step;
}

void CCamera::MoveForward(float d)
{
    if (std::fabs(d) <= kTiny)
        return;
    const Vec3 dir = normalised(subtract(lookAt, eye));
    // The step is three times d along the full view direction, but only x and z are applied;
    // Normalize sets y.
    const Vec3 step = Clipped(scale(dir, 3.0f * d));
    eye.x += step.x;
    eye.z += step.z;
    lookAt = add(eye, dir);
}

void CCamera::Strafe(float d)
{
    if (std::fabs(d) <= kTiny)
        return;
    // The side vector comes from the view flattened to eye height, so a pitched view still strafes
    // level.
    const Vec3 h = normalised(subtract(Vec3{lookAt.x, eye.y, lookAt.z}, eye));
    const Vec3 side = normalised(cross(normalised(up), h));
    const Vec3 step = Clipped(scale(side, d));
    const Vec3 offset = subtract(lookAt, eye);
    eye.x += step.x;
    eye.z += step.z;
    lookAt = add(eye, offset);
}

void CCamera::Pitch(float degrees)
{
    pitch = degrees;
    const Vec3 f = normalised(subtract(lookAt, eye));
    const Vec3 h = normalised(Vec3{f.x, 0.0f, f.z});
    const Vec3 axis = normalised(cross(Vec3{0.0f, 1.0f, 0.0f}, h));
    const Matrix r = rotationAxis(axis, degrees * kDegreesToRadians);
    // Rotating the level direction rather than the current one makes degrees an absolute tilt, so
    // repeated calls do not add up.
    lookAt = add(eye, normalised(transformPoint(h, r)));
}

void CCamera::Yaw(float degrees)
{
    if (std::fabs(degrees) <= kTiny)
        return;
    Vec3 f = normalised(subtract(lookAt, eye));
    const float a = degrees * kDegreesToRadians;
    // The turn adds the unit vector for the angle to the current direction and normalises the sum,
    // so it blends toward that angle rather than rotating by it.
    f.x += std::sin(a);
    f.z += std::cos(a);
    lookAt = add(eye, normalised(f));
}

void CCamera::Normalize()
{
    const Vec3 offset = subtract(lookAt, eye);
    groundHeight = walkmap.HeightAt(eye.x, eye.z);
    eye.y = groundHeight + kEyeHeight;
    lookAt = add(eye, offset);
}

void CCamera::HeadBob()
{
    const float dx = eye.x - lastEye.x;
    const float dz = eye.z - lastEye.z;
    bobPhase += std::sqrt(dx * dx + dz * dz);
    while (bobPhase > kTwoPi)
        bobPhase -= kTwoPi;
    // The offset lies in -0.1 .. 0 and is lowest where the sine is zero, as at phase 0, so the eye
    // only ever dips.
    const float b = std::fabs(std::sin(1.5f * bobPhase) * 0.1f) - 0.1f;
    eye.y += b;
    lookAt.y += b;
    lastEye = eye;
}
