#pragma once
// Turns the frames a SANE device sends into one RGB32 picture: grey, line art and 16-bit samples
// are expanded, the three frames of a three-pass scanner are merged, and a frame of unknown
// height takes as many whole lines as arrived.
#include <QImage>

#include <sane/sane.h>

#include <cstddef>
#include <memory>

class SaneImageBuilder {
public:
    // Starts the next frame; false when its layout cannot make a picture, does not fit the
    // frames before it, or exceeds the largest picture we accept.
    bool BeginFrame(const SANE_Parameters& params);
    // Where the next bytes of the frame go and how many fit. Bytes beyond the announced height
    // land in a scratch area and are dropped.
    unsigned char* WritePointer(size_t* room);
    // Counts n bytes written at WritePointer(); false once the frame outgrows the largest picture.
    bool Commit(size_t n);
    // Converts the finished frame into the picture; false when it holds no whole line.
    bool EndFrame();
    // True when every channel has arrived; TakeImage then hands the picture over and resets.
    bool Complete() const;
    QImage TakeImage();

private:
    void ConvertRows(int lines);

    SANE_Parameters params_{};
    std::unique_ptr<unsigned char[]> data_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    size_t dropped_ = 0;
    size_t limit_ = 0;
    bool inScratch_ = false;
    unsigned char scratch_[65536];
    QImage image_;
    unsigned channels_ = 0;  // bits: 1 red, 2 green, 4 blue
};
