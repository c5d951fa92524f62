// Dark in the middle, gone at the rim; fogged like the keys it lies on.
in vec2 vCorner;
in vec3 vWorldPosition;

uniform float uDarkness;
uniform vec3 uShadowColor;
uniform vec3 uEye;
uniform vec2 uFogRange;

out vec4 fragColor;

void main() {
  float r = length(vCorner);
  float alpha = uDarkness * (1.0 - smoothstep(0.25, 1.0, r));
  if (uFogRange.y > uFogRange.x) {
    alpha *= 1.0 - clamp((length(uEye - vWorldPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  if (alpha <= 0.003) discard;
  fragColor = vec4(uShadowColor, alpha);
}
