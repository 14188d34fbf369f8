/*
 * Creates matrices whose pixels come from huge pages once they need at least kHugePageMinimum
 * bytes; smaller ones keep OpenCV's default allocation. NewLargeImage sets the allocator on a
 * still empty Mat, because create is what calls allocate. Releasing the last reference to the
 * pixels leads to deallocate.
 */
#include "platform/huge_pages.h"
#include "platform/vexaimg/vexaimg.h"

#include <new>

namespace vexaimg {
namespace {

class HugePageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        // Steps are built from the innermost dimension outwards. A CV_8UC3 image of 100 rows by
        // 200 columns starts at 3 bytes, gets step[1] = 3 and step[0] = 600, and ends with a total
        // of 60000.
        size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                // With caller-supplied memory an explicit step wins over the computed one, so row
                // padding counts towards the total.
                if (data0 && step[i] != cv::Mat::AUTO_STEP)
                    total = step[i];
                else
                    step[i] = total;
            }
            total *= size_t(sizes[i]);
        }
        auto* data = static_cast<uchar*>(data0);
        if (!data) {
            data = static_cast<uchar*>(AllocateOnHugePages(total));
            if (!data) throw std::bad_alloc();
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = data;
        u->size = total;
        // The flag marks pixels the caller owns; deallocate then deletes just the UMatData.
        if (data0) u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u) return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) std::free(u->origdata);
        delete u;
    }
};

}  // namespace

cv::Mat NewLargeImage(cv::Size size, int type)
{
    // Never destroyed: images still held in the registry when the process ends are freed
    // through it after every function-local static of the library has gone.
    static HugePageAllocator* const allocator = new HugePageAllocator;
    cv::Mat image;
    if (size_t(size.area()) * CV_ELEM_SIZE(type) >= kHugePageMinimum) image.allocator = allocator;
    image.create(size, type);
    return image;
}

}  // namespace vexaimg
