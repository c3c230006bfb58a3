// Preparing a loaded object tree for drawing.
#pragma once

class KedoObject;

namespace ObjectBuildUtils {

// Lets every segment of every geometry in the tree (the object included) build its render data.
void InitMesh(KedoObject* object);

} // namespace ObjectBuildUtils
