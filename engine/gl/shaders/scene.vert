// Lit meshes, instanced: each instance brings its model matrix and colour.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;

uniform mat4 uViewProjection;

out vec3 vWorldPosition;
out vec3 vNormal;
// An instance's colour is the same at all its corners: passed flat, and what the lacquer
// makes of it worked out here once rather than at every pixel.
flat out vec4 vColor;
flat out vec4 vSheen;  // tight highlight strength and power, glow strength, grazing mirror

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // The cofactors of the model's 3x3 part: the inverse transpose up to a scale, which
  // normalising takes out, so non-uniform scale keeps normals square to the surface.
  vec3 c0 = model[0].xyz;
  vec3 c1 = model[1].xyz;
  vec3 c2 = model[2].xyz;
  mat3 cofactors = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  vNormal = cofactors * aNormal;
  vWorldPosition = world.xyz;
  vColor = aColor;

  // Dark surfaces (the black keys) are lacquered: a tight, strong highlight over a broad glow,
  // and the sky mirrored at grazing angles; light ones (ivory) get a broad, faint sheen.
  float luminance = dot(aColor.rgb, vec3(0.299, 0.587, 0.114));
  float dark = 1.0 - smoothstep(0.08, 0.5, luminance);
  vSheen = vec4(mix(0.10, 0.7, dark), mix(24.0, 28.0, dark), mix(0.0, 0.12, dark), dark * 0.3);
  gl_Position = uViewProjection * world;
}
