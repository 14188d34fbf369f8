/*
 * Keeps the process's images in one table under positive handles, with a mutex held during each
 * lookup or change. The mutex guards the table, not the pixels: a Mat from Find shares them and
 * keeps them alive after Erase or Replace, through OpenCV's reference count. Deliver must not hold
 * the lock itself, since Store and Replace take it and std::mutex is not recursive.
 */
#include "platform/vexaimg/vexaimg.h"

#include <mutex>
#include <unordered_map>

namespace vexaimg {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<std::int32_t, cv::Mat> images;
    std::int32_t last = 0;
};

Registry& Images()
{
    static Registry registry;
    return registry;
}

}  // namespace

std::int32_t Store(cv::Mat image)
{
    if (image.empty()) return 0;
    Registry& r = Images();
    std::lock_guard guard(r.lock);
    // Handles stay positive and are not reused while in use, even after wrapping.
    do {
        // After INT32_MAX the count restarts at 1; if 1 is still held, the loop goes on to 2.
        r.last = r.last == INT32_MAX ? 1 : r.last + 1;
    } while (r.images.count(r.last) != 0);
    r.images.emplace(r.last, std::move(image));
    return r.last;
}

cv::Mat Find(std::int32_t handle)
{
    Registry& r = Images();
    std::lock_guard guard(r.lock);
    const auto it = r.images.find(handle);
    return it == r.images.end() ? cv::Mat() : it->second;
}

bool Replace(std::int32_t handle, cv::Mat image)
{
    Registry& r = Images();
    std::lock_guard guard(r.lock);
    const auto it = r.images.find(handle);
    if (it == r.images.end() || image.empty()) return false;
    it->second = std::move(image);
    return true;
}

void Erase(std::int32_t handle)
{
    Registry& r = Images();
    std::lock_guard guard(r.lock);
    r.images.erase(handle);
}

std::int32_t Deliver(std::int32_t handle, int copy, cv::Mat image)
{
    if (copy != 0) return Store(std::move(image));
    // An empty result or an unknown handle gives 0, and the stored image stays as it was.
    return Replace(handle, std::move(image)) ? handle : 0;
}

}  // namespace vexaimg
