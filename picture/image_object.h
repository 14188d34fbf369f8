#pragma once
// The image-processing object over the image library (placeholder until the library lands).
class ImageObject {
public:
    ImageObject() = default;
    ImageObject(const ImageObject&) = delete;
    ImageObject& operator=(const ImageObject&) = delete;
    ~ImageObject() = default;
};
