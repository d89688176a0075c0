#pragma once
// The renderer's view of a content folder: pictures through the content's own cache (the
// same decoded textures the scenes use), other files (meshes, the font) through the content's
// own files, wherever they come from (a folder, memory).
#include "platform/render/renderer.h"

namespace sf {

class Content;

// `content` must outlive the renderer that uses the answer.
RenderAssets ContentRenderAssets(Content& content);

}  // namespace sf
