#pragma once
// The shared toolkit: smooth moves, image downloads into UI images, random identifiers, Base64,
// screenshots and the connectivity test. Reached through Utility::Instance(); its timed
// operations run as sequences on the helper's object.
//
// Choices of this implementation:
//   - DownloadImage with displayLoader true: there is no loading indicator to show, so the
//     download runs as with false and a warning says that no indicator exists.
//   - TakeScreenshot gives a half-size image (half the width and height, remainder dropped) of
//     the whole screen, each pixel the average of its 2 x 2 block: the texture size and the copy
//     rectangle of the request disagree, and the half size is the one kept.
//   - Base64Decode of text that is not Base64 throws std::invalid_argument; the decoded bytes
//     are returned as they are (no UTF-8 repair).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Singleton.h"
#include "platform/Math.h"
#include "platform/Ui.h"

class Utility : public Singleton<Utility> {
  public:
    static constexpr const char* kTypeName = "Utility";

    void MoveObject(Transform* obj, Vec3 fromPos, Vec3 toPos, float time);
    void MoveObject(Transform* obj, Vec3 toPos, float time);
    void DownloadImage(const std::string& url, Image* imgSource, bool displayLoader);
    void DownloadImage(const std::string& url, Image* imgSource, std::function<void(bool)> result);
    static std::string GetRandomStringOfSize(int size);
    static std::string Base64Encode(const std::string& str);
    static std::string Base64Decode(const std::string& str);
    void TakeScreenshot(std::function<void(const std::vector<uint8_t>&)> capturedScreen);
    void GetScreenshotSprite(std::function<void(std::shared_ptr<Sprite>)> capturedScreen);
    static bool HasInternetConnection();

  private:
    Sequence MoveObjectSmoothly(Transform* obj, Vec3 fromPos, Vec3 toPos, float time);
    Sequence GetImage(std::string url, Image* imgSource, std::function<void(bool)> result);
    Sequence CaptureScreenshot(std::function<void(const std::vector<uint8_t>&)> capturedScreen);
    Sequence CaptureScreenshot(std::function<void(std::shared_ptr<Sprite>)> capturedScreen);
};
