#pragma once

#include <cstdint>
#include <memory>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"

// A picture under rippling water. Two integer height fields hold the surface at the last two
// steps; each step (at most 30 a second) propagates and damps the waves and redraws the picture
// by shifting every pixel by the local slope of the surface. Splashes raise the surface where
// the user points (the content picker's paint mode) or at random (the gallery's pool, whose
// splashes are four times as high).
//
// Cells of the two outermost rows and columns are never written, so they stay 0 for the whole
// run and the picture's border is never shifted. Pictures under 9 pixels in either direction
// are refused: a splash reaches two cells around a centre held 4 cells inside the border.
class WaterRipple {
public:
    static constexpr int kMinimumSide = 9;
    static constexpr int kPickerSplashScale = 1;
    static constexpr int kGallerySplashScale = 4;
    // One step per thirtieth of a second at most.
    static constexpr float kStepSeconds = 0.033333335f;

    explicit WaterRipple(int splashScale = kPickerSplashScale);
    ~WaterRipple();
    WaterRipple(const WaterRipple&) = delete;
    WaterRipple& operator=(const WaterRipple&) = delete;

    // Takes the picture over (it is shown and rewritten by every step) with an unchanged copy
    // as the source, a flat surface and a fresh stopwatch. False, and stopped, when the picture
    // has no pixels, is under kMinimumSide in either direction or the memory cannot be had.
    bool Start(Img32&& picture);
    // Frees the picture, the source and both fields. The next Start begins from a flat surface.
    void Stop();
    bool running() const { return m_running; }

    // On the owner's timer: when a thirtieth of a second has passed since the last step,
    // restarts the stopwatch and steps once. True when it stepped (the owner then draws).
    bool Step();
    // One wave update and one refraction, whatever the time: what Step does when it is time.
    void Advance();
    // A splash centred on the fractions (fx, fy) of the width and the height, held 4 cells
    // inside the border. Nothing while there is no surface.
    void Splash(float fx, float fy);

    // The shown picture, and the source it is refracted from.
    const Img32& picture() const { return m_picture; }
    const Img32& source() const { return m_source; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The latest surface (the one the next step reads), and the one before it.
    int32_t currentHeight(int x, int row) const { return m_current[cell(x, row)]; }
    int32_t previousHeight(int x, int row) const { return m_previous[cell(x, row)]; }
    // For tests that set up a surface by hand.
    void setCurrentHeight(int x, int row, int32_t h) { m_current[cell(x, row)] = h; }
    void setPreviousHeight(int x, int row, int32_t h) { m_previous[cell(x, row)] = h; }

    // The damping of a new height: h less a sixteenth of it, the shift rounding toward minus
    // infinity (-17 becomes -15).
    static int32_t Damp(int32_t h) { return h - (h >> 4); }

private:
    struct FieldFree {
        void operator()(int32_t* field) const;
    };
    using Field = std::unique_ptr<int32_t[], FieldFree>;

    int64_t cell(int x, int row) const { return int64_t(row) * m_width + x; }
    // previous = damped((sum of the 8 neighbours in current) / 4 - previous), inner cells only.
    void UpdateWaves();
    // Every picture pixel from the source pixel the slope of the current surface points at.
    void Refract();

    const int m_splashScale;
    Img32 m_picture;
    Img32 m_source;
    Field m_fieldA;
    Field m_fieldB;
    int32_t* m_current = nullptr;
    int32_t* m_previous = nullptr;
    // One row of three-row column sums, reused by every wave update.
    std::unique_ptr<int32_t[]> m_columnSums;
    int m_width = 0;
    int m_height = 0;
    Stopwatch m_stopwatch;
    bool m_running = false;
};
