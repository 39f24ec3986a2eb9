/*
 * Defines the interface's virtual destructor out of line, in this library.
 */
#include <xcustom/BlockScene.h>

BlockScene::~BlockScene() = default;
