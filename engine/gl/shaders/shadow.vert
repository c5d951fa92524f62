// The character's blob shadow: a disc lying on the keys under it.
layout(location = 0) in vec2 aCorner;  // -1 to 1

uniform mat4 uViewProjection;
uniform mat4 uModel;  // places the unit disc in the XZ plane

out vec2 vCorner;
out vec3 vWorldPosition;

void main() {
  vec4 world = uModel * vec4(aCorner.x, 0.0, aCorner.y, 1.0);
  vCorner = aCorner;
  vWorldPosition = world.xyz;
  gl_Position = uViewProjection * world;
}
