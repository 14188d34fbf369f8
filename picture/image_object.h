#pragma once
// The image-processing object: holds at most one image that lives in the image library
// (libvexaimg.so, loaded by name at run time) by the library's handle; 0 means empty. Each
// operation forwards to one library function with the program's defaults and empty-object
// results. Without the library every operation gives its empty-object result.
#include "app/globals.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ImageObject {
public:
    ImageObject() = default;
    // Two objects must never release the same library image.
    ImageObject(const ImageObject&) = delete;
    ImageObject& operator=(const ImageObject&) = delete;
    ~ImageObject();

    // 1 when an image was loaded, else 0 (the object is then empty).
    int LoadFromFile(const QString& path);
    int LoadFromBytes(const QByteArray& picture);
    // 1 on success; the format follows the extension.
    int SaveToFile(const QString& path);
    // The image as the bytes of a file of that format; empty when empty or on failure.
    QByteArray ToBytes(const QString& format = QStringLiteral("bmp"));
    int Height();
    int Width();
    // Colour 0x00BBGGRR at (x, y) counted from 0; -1 when empty or outside.
    int GetPixel(int x, int y);
    int Channels();
    // The target gets a copy of this image; copying onto itself does nothing.
    void CopyTo(ImageObject& target);
    int SetPixel(int x, int y, int colour);
    // The image operations below work on this image, or leave it alone and put the result into
    // the target when one is given.
    int ToGray(ImageObject* target = nullptr);
    int ToBinary(int threshold = 128, ImageObject* target = nullptr);
    int SetTo(int colour);
    int Resize(int width, int height, ImageObject* target = nullptr);
    int Cut(const Point& corner1, const Point& corner2, ImageObject* target = nullptr);
    void Invert();
    // Straightens the image in place; the skew removed in degrees, 0 when none.
    float Deskew(int mode = 1);
    // Positive angles turn clockwise.
    int Rotate(float angle, float scale = 1.0f, int mode = 1, ImageObject* target = nullptr);
    void Show(const QString& title = QStringLiteral("img"));
    // Finds the template; 1 when a score of at least 0 came back.
    int Match(ImageObject& templ, Point& position, float& score, int mode = 0);
    // 64 bytes, one '0' or '1' for each cell of the 8 x 8 average hash.
    QByteArray Hash();
    int DrawLine(const Point& p1, const Point& p2, int colour = 255, int thickness = 1);
    int DrawRectangle(const Point& corner1, const Point& corner2, int colour = 255, int thickness = 1);
    int DrawCircle(const Point& centre, int radius, int colour = 255, int thickness = 1);
    // Takes a library handle (releasing another image held before); the handle afterwards.
    int Handle(std::optional<int> value = std::nullopt);
    void Release();

private:
    int handle_ = 0;
};

// Test seam: load the library from this path instead of searching for it (an empty path
// restores the search). Forgets the loaded library and whether its failure was reported.
void SetImageLibraryPathForTests(const QString& path);
