// A soft round sprite, faded by the fog like the meshes behind it.
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorldPosition;

uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uAdditive;  // 1: added to what is behind, so the fog takes it away instead

out vec4 fragColor;

void main() {
  float r = length(vCorner);
  float alpha = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
  if (alpha <= 0.003) discard;
  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    fog = clamp((length(uEye - vWorldPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  vec3 color = mix(vColor.rgb, uFogColor, fog * (1.0 - uAdditive));
  fragColor = vec4(color, alpha * mix(1.0, 1.0 - fog, uAdditive));
}
