#pragma once
// The menu scene's small pictures, drawn in code: stars, a padlock, a rounded panel shape and
// the sound-level bars. White shapes are tinted by the image colour where that suits. Each
// distinct picture is one shared texture, and its pixels are drawn when they are first read
// (the renderer's upload), so a run that shows nothing draws none of them.
#include <memory>

#include "platform/Math.h"
#include "platform/Ui.h"

namespace menu_textures {
// A five-pointed star, filled with `fill` and edged with `edge`.
std::shared_ptr<Texture> star(Color fill, Color edge);
// A closed padlock on a transparent ground.
std::shared_ptr<Texture> padlock(Color body);
// A white rectangle with rounded corners for an element of that width-to-height ratio, so the
// corners stay round when it is stretched over the element (one texture per ratio step).
// `corner` is the corner radius as a share of the height: round buttons take about 0.3, large
// panels a small share drawn at a higher resolution.
std::shared_ptr<Texture> rounded(float aspect, float corner = 0.3f);
// A rounded block of one colour (the sound-level bars' two looks).
std::shared_ptr<Texture> block(Color c);
}  // namespace menu_textures
