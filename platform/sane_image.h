#pragma once
// Turns the frames a SANE device sends into 24-bit picture bytes while they arrive: grey, line
// art and 16-bit samples are expanded, the three frames of a three-pass scanner are merged, and a
// frame of unknown height takes as many whole lines as arrived.
#include <QByteArray>

#include <sane/sane.h>

#include <cstddef>
#include <vector>

class SaneImageBuilder {
public:
    // Writes one device line as BMP pixels (blue, green, red); lane picks the byte of a
    // single-channel frame.
    using RowConverter = void (*)(const unsigned char* src, unsigned char* dst, int width, int lane);

    // Starts the next frame; false when its layout cannot make a picture, does not fit the
    // frames before it, or exceeds the largest picture we accept.
    bool BeginFrame(const SANE_Parameters& params);
    // Where the next bytes of the frame go and how many fit (always at least one line).
    unsigned char* WritePointer(size_t* room);
    // Takes n bytes written at WritePointer() and converts the lines they complete; false once
    // the frame outgrows the largest picture. Lines beyond the announced height are dropped.
    bool Commit(size_t n);
    // Ends the frame; false when it held no whole line.
    bool EndFrame();
    // True when every channel has arrived; TakePicture then hands the bytes over and resets.
    bool Complete() const;
    QByteArray TakePicture();
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    unsigned char* RowTarget(int y);
    bool Allocate(int height);

    SANE_Parameters params_{};
    RowConverter convert_ = nullptr;
    int lane_ = 0;
    size_t limit_ = 0;         // bytes a frame may bring at most
    size_t received_ = 0;      // bytes of this frame so far
    int rows_ = 0;             // whole lines of this frame so far
    bool ownsHeight_ = false;  // this frame decides the picture's height
    std::vector<unsigned char> pending_;  // bytes not yet converted (less than a line after Commit)
    size_t pendingUsed_ = 0;
    std::vector<unsigned char> grown_;  // top-down rows of a frame of unknown height
    QByteArray picture_;
    int width_ = 0;
    int height_ = 0;
    unsigned channels_ = 0;  // bits: 1 red, 2 green, 4 blue
};
