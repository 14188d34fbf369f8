#pragma once
#include <QByteArray>

// The scanner unit's "image acquired" event: picture bytes of a local scan.
void OnTwainImageAcquired(const QByteArray& picture, int width, int height);
// A picture downloaded from a sharing machine.
void OnRemotePictureReceived(const QByteArray& picture, int width, int height);
// The small-picture hint for a picture this wide, unless "偏小" is "1"; Cancel sets it.
void ShowSmallPictureHint(int width);
