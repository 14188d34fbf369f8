/*
 * Loads, edits and saves pictures through a native library that is found at run time and names its
 * images by integer handles. An ImageObject holds one handle, with 0 for none, and gives it back
 * in Release, which also runs before a load and on destruction. Library() loads the library on
 * first use and keeps the outcome for all objects; without it, methods return a failure value or
 * do nothing. Pictures in memory travel through temporary files, because the library is given
 * paths. Operations with an optional target pass the returned handle to Place, which stores it
 * there or in this object.
 */
#include "picture/image_object.h"

#include "platform/dialogs.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

#include <chrono>
#include <cstdint>
#include <memory>

// Points are handed over by address, so a wider or extra member would make the library read wrong
// coordinates.
static_assert(sizeof(Point) == 8, "the library reads points as two 32-bit integers");

namespace {

using i32 = std::int32_t;

// Exported C symbols carry no types, so a signature that differs from the library's is noticed
// neither at compile time nor on loading and breaks the call itself. A function added here also
// needs its entry in ResolveAll.
struct LibraryApi {
    i32 (*LoadFile)(const char*);
    i32 (*SaveFile)(i32, const char*);
    i32 (*Height)(i32);
    i32 (*Width)(i32);
    i32 (*getpixel)(i32, i32, i32);
    i32 (*channels)(i32);
    i32 (*imgcopyto)(i32);
    i32 (*setpixel)(i32, i32, i32, i32);
    i32 (*gray)(i32, i32);
    i32 (*binary)(i32, i32, i32);
    void (*setto)(i32, i32);
    i32 (*resize)(i32, i32, i32, i32, i32);
    i32 (*cut)(i32, const Point*, const Point*, i32);
    void (*imgnot)(i32);
    float (*correct)(i32, i32);
    i32 (*rotate)(i32, float, float, i32, i32);
    void (*show)(i32, const char*, i32);
    void (*match)(i32, i32, Point*, float*, i32);
    void (*gethash)(i32, char*, i32);
    void (*drawline)(i32, const Point*, const Point*, i32, i32);
    void (*drawrectangle)(i32, const Point*, const Point*, i32, i32);
    void (*drawcircle)(i32, const Point*, i32, i32, i32);
    void (*Release)(i32);
};

struct LibraryState {
    QString testPath;
    // tried stops repeated load attempts, reported limits the message to one, and ok keeps the
    // result of the attempt.
    bool tried = false;
    bool reported = false;
    bool ok = false;
    LibraryApi api{};
    std::unique_ptr<QLibrary> library;  // never unloaded: images may outlive any one user
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

// F is deduced from the member passed in, so the cast takes the signature declared in LibraryApi.
template <typename F>
bool Resolve(QLibrary& library, const char* name, F& function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

bool ResolveAll(QLibrary& lib, LibraryApi& a)
{
    return Resolve(lib, "LoadFile", a.LoadFile) && Resolve(lib, "SaveFile", a.SaveFile) &&
           Resolve(lib, "Height", a.Height) && Resolve(lib, "Width", a.Width) &&
           Resolve(lib, "getpixel", a.getpixel) && Resolve(lib, "channels", a.channels) &&
           Resolve(lib, "imgcopyto", a.imgcopyto) && Resolve(lib, "setpixel", a.setpixel) &&
           Resolve(lib, "gray", a.gray) && Resolve(lib, "binary", a.binary) && Resolve(lib, "setto", a.setto) &&
           Resolve(lib, "resize", a.resize) && Resolve(lib, "cut", a.cut) && Resolve(lib, "imgnot", a.imgnot) &&
           Resolve(lib, "correct", a.correct) && Resolve(lib, "rotate", a.rotate) && Resolve(lib, "show", a.show) &&
           Resolve(lib, "match", a.match) && Resolve(lib, "gethash", a.gethash) &&
           Resolve(lib, "drawline", a.drawline) && Resolve(lib, "drawrectangle", a.drawrectangle) &&
           Resolve(lib, "drawcircle", a.drawcircle) && Resolve(lib, "Release", a.Release);
}

bool LoadLibrary(LibraryState& s)
{
    const QString name = QStringLiteral("libvexaimg.so");
    // A test path replaces the search altogether. Otherwise the program directory is tried first,
    // then the bare name, which leaves the search to the system loader.
    const QStringList candidates = !s.testPath.isEmpty()
                                       ? QStringList{s.testPath}
                                       : QStringList{QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, name};
    for (const QString& candidate : candidates) {
        auto library = std::make_unique<QLibrary>(candidate);
        if (!library->load()) continue;
        // One missing function rules the candidate out. s.api may then hold some of its pointers,
        // but Library() hands the table out only when ok is true.
        if (!ResolveAll(*library, s.api)) continue;
        s.library = std::move(library);
        return true;
    }
    return false;
}

// The library's functions, or nullptr when it cannot be used; the first failure is reported.
const LibraryApi* Library()
{
    LibraryState& s = State();
    if (!s.tried) {
        // Set before loading, so a failed attempt is not repeated by each later call.
        s.tried = true;
        s.ok = LoadLibrary(s);
    }
    if (s.ok) return &s.api;
    if (!s.reported) {
        // Set before the message, so a call that comes in while it is showing does not report
        // again.
        s.reported = true;
        ShowMessage(QStringLiteral("图像处理组件加载失败"), MbError);
    }
    return nullptr;
}

// "tempimg" and the tick count modulo 1000 in the program directory.
QString TempName()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The count is cut to 32 bits and read as signed, so the remainder can be negative: 2147483648
    // ms gives -648 and the name tempimg-648.
    const auto tick = static_cast<i32>(static_cast<std::uint32_t>(ms));
    QString name = ProgramDir() + QStringLiteral("/tempimg") + QString::number(tick % 1000);
    // Joins the double slash that appears when ProgramDir() ends in one.
    return name.replace(QStringLiteral("//"), QStringLiteral("/"));
}

// Where an image operation's result goes: into this object, or into the target.
void Place(int& handle, int result, ImageObject* target, bool keepOnFailure)
{
    // With keepOnFailure a result of 0 leaves both objects as they were. Without it the 0 is
    // stored, and a target loses its former picture.
    if (keepOnFailure && result == 0) return;
    if (target)
        target->Handle(result);
    else
        handle = result;
}

}  // namespace

// Clearing tried makes the next Library() call load again. Handles obtained earlier belong to the
// library loaded then, so objects should be empty before the path changes.
void SetImageLibraryPathForTests(const QString& path)
{
    LibraryState& s = State();
    s.testPath = path;
    s.tried = s.reported = s.ok = false;
}

ImageObject::~ImageObject()
{
    Release();
}

int ImageObject::LoadFromFile(const QString& path)
{
    // Released first, so a failed load leaves the object empty and not with its former picture.
    Release();
    const LibraryApi* lib = Library();
    if (!lib) return 0;
    // The temporary from toUtf8 lives until the end of the full expression, so the pointer is
    // valid throughout the call.
    handle_ = lib->LoadFile(path.toUtf8().constData());
    return handle_ != 0 ? 1 : 0;
}

int ImageObject::LoadFromBytes(const QByteArray& picture)
{
    Release();
    const QString name = TempName();
    {
        // The inner block closes the file before the library opens it by name.
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        // A short write or failed flush, as on a full disk, must not pass a torn picture to the
        // library.
        if (file.write(picture) != picture.size() || !file.flush()) {
            file.remove();
            return 0;
        }
    }
    if (const LibraryApi* lib = Library()) handle_ = lib->LoadFile(name.toUtf8().constData());
    // Runs whether or not the load worked. Without the library handle_ is still 0 from Release, so
    // the result is 0.
    QFile::remove(name);
    return handle_ != 0 ? 1 : 0;
}

int ImageObject::SaveToFile(const QString& path)
{
    if (handle_ == 0) return 0;
    const LibraryApi* lib = Library();
    return lib && lib->SaveFile(handle_, path.toUtf8().constData()) != 0 ? 1 : 0;
}

QByteArray ImageObject::ToBytes(const QString& format)
{
    if (handle_ == 0) return {};
    const LibraryApi* lib = Library();
    if (!lib) return {};
    // SaveFile gets nothing but the handle and this path, so the extension is the one place where
    // the format is named.
    const QString name = TempName() + QLatin1Char('.') + format;
    if (lib->SaveFile(handle_, name.toUtf8().constData()) == 0) return {};
    QFile file(name);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    file.close();
    file.remove();
    return bytes;
}

// Gives -1 without an image or a library. An empty object does not call Library(), so it neither
// triggers loading nor brings up the message.
int ImageObject::Height()
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    return lib ? lib->Height(handle_) : -1;
}

int ImageObject::Width()
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    return lib ? lib->Width(handle_) : -1;
}

int ImageObject::GetPixel(int x, int y)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    return lib ? lib->getpixel(handle_, x, y) : -1;
}

int ImageObject::Channels()
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    return lib ? lib->channels(handle_) : -1;
}

void ImageObject::CopyTo(ImageObject& target)
{
    // Copying onto itself would release the very image that is to be copied.
    if (&target == this) return;
    target.Release();
    if (const LibraryApi* lib = Library()) target.Handle(lib->imgcopyto(handle_));
}

int ImageObject::SetPixel(int x, int y, int colour)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    return lib && lib->setpixel(handle_, x, y, colour) != 0 ? 1 : 0;
}

int ImageObject::ToGray(ImageObject* target)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    // The flag tells the library whether a target was given. A result of 0 is stored too, so the
    // returned 1 means that the call was made, not that it succeeded.
    Place(handle_, lib->gray(handle_, target ? 1 : 0), target, false);
    return 1;
}

int ImageObject::ToBinary(int threshold, ImageObject* target)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    const int result = lib->binary(handle_, threshold, target ? 1 : 0);
    // Unlike ToGray, a failed call keeps the present pictures and is reported as 0.
    Place(handle_, result, target, true);
    return result != 0 ? 1 : 0;
}

int ImageObject::SetTo(int colour)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    lib->setto(handle_, colour);
    return 1;
}

int ImageObject::Resize(int width, int height, ImageObject* target)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    Place(handle_, lib->resize(handle_, width, height, 1, target ? 1 : 0), target, false);
    return 1;
}

int ImageObject::Cut(const Point& corner1, const Point& corner2, ImageObject* target)
{
    const LibraryApi* lib = Library();
    if (!lib) return 0;
    const int result = lib->cut(handle_, &corner1, &corner2, target ? 1 : 0);
    Place(handle_, result, target, true);
    return result != 0 ? 1 : 0;
}

void ImageObject::Invert()
{
    if (const LibraryApi* lib = Library()) lib->imgnot(handle_);
}

// Without the library the answer is 0.0, which a caller cannot tell from a 0.0 returned by the
// library.
float ImageObject::Deskew(int mode)
{
    const LibraryApi* lib = Library();
    return lib ? lib->correct(handle_, mode) : 0.0f;
}

int ImageObject::Rotate(float angle, float scale, int mode, ImageObject* target)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    Place(handle_, lib->rotate(handle_, angle, scale, mode, target ? 1 : 0), target, false);
    return 1;
}

void ImageObject::Show(const QString& title)
{
    if (const LibraryApi* lib = Library()) lib->show(handle_, title.toUtf8().constData(), 0);
}

int ImageObject::Match(ImageObject& templ, Point& position, float& score, int mode)
{
    const int other = templ.Handle();
    if (handle_ == 0 || other == 0) return 0;
    const LibraryApi* lib = Library();
    if (!lib) return 0;
    lib->match(handle_, other, &position, &score, mode);
    // The tolerance lets a score a hair below zero count as zero, while -1 gives 0. On the early
    // returns above, position and score keep the caller's values.
    return score >= -0.0000001f ? 1 : 0;
}

QByteArray ImageObject::Hash()
{
    // gethash is told no length, so 64 bytes is the room it has. The whole buffer is returned,
    // zeros included, and stays all zero without the library.
    QByteArray buffer(64, '\0');
    if (const LibraryApi* lib = Library()) lib->gethash(handle_, buffer.data(), 0);
    return buffer;
}

int ImageObject::DrawLine(const Point& p1, const Point& p2, int colour, int thickness)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    // The drawing functions return nothing, so the 1 below only says that the call was made.
    lib->drawline(handle_, &p1, &p2, colour, thickness);
    return 1;
}

int ImageObject::DrawRectangle(const Point& corner1, const Point& corner2, int colour, int thickness)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    lib->drawrectangle(handle_, &corner1, &corner2, colour, thickness);
    return 1;
}

int ImageObject::DrawCircle(const Point& centre, int radius, int colour, int thickness)
{
    const LibraryApi* lib = handle_ ? Library() : nullptr;
    if (!lib) return 0;
    lib->drawcircle(handle_, &centre, radius, colour, thickness);
    return 1;
}

// Reads the handle, or takes over a new one when given a value. An object holding 7 releases it
// for Handle(9) and for Handle(0), which empties it, but Handle(7) must not release the image it
// goes on holding.
int ImageObject::Handle(std::optional<int> value)
{
    if (value) {
        if (handle_ != 0 && handle_ != *value) Release();
        handle_ = *value;
    }
    return handle_;
}

void ImageObject::Release()
{
    if (handle_ == 0) return;
    if (const LibraryApi* lib = Library()) lib->Release(handle_);
    // Zero makes a repeated Release do nothing, so the destructor can follow an explicit call
    // without giving the handle back twice.
    handle_ = 0;
}
