// Camera-facing particle quads, instanced: a corner per vertex, a particle per instance.
layout(location = 0) in vec2 aCorner;          // -1 to 1
layout(location = 1) in vec4 aPositionSize;    // world position, full width
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;

out vec2 vCorner;
out vec4 vColor;
out vec3 vWorldPosition;

void main() {
  float half_size = 0.5 * aPositionSize.w;
  vec3 world = aPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * half_size;
  vCorner = aCorner;
  vColor = aColor;
  vWorldPosition = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
