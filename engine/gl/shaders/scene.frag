// A warm key light, a cool fill from the other side, a rim light round the edges facing away
// from the eye, and linear fog into the background's colour.
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;

uniform vec3 uEye;
uniform vec3 uKeyDirection;   // towards the light
uniform vec3 uKeyColor;
uniform vec3 uFillDirection;  // towards the light
uniform vec3 uFillColor;
uniform vec3 uRimColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;       // start, end; end <= start turns fog off

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(uEye - vWorldPosition);
  vec3 base = vColor.rgb;

  // Wrapped diffuse: the key light reaches a little past the terminator, which keeps the
  // shading soft.
  float key = clamp((dot(n, uKeyDirection) + 0.25) / 1.25, 0.0, 1.0);
  float fill = max(dot(n, uFillDirection), 0.0);
  float sky = 0.5 + 0.5 * n.y;  // more ambient on faces that look up
  vec3 light = uAmbient * mix(0.7, 1.0, sky) + uKeyColor * key + uFillColor * fill;

  // Dark surfaces (the black keys) are lacquered: a tight, strong highlight; light ones
  // (ivory) get a broad, faint sheen.
  float luminance = dot(base, vec3(0.299, 0.587, 0.114));
  float dark = 1.0 - smoothstep(0.08, 0.5, luminance);
  vec3 halfway = normalize(uKeyDirection + toEye);
  float nh = max(dot(n, halfway), 0.0);
  float lit = step(0.0, dot(n, uKeyDirection));
  // A tight highlight over a broad glow of the lacquer.
  float specular = lit * (mix(0.10, 0.7, dark) * pow(nh, mix(24.0, 28.0, dark)) +
                          mix(0.0, 0.12, dark) * pow(nh, 6.0));
  // Lacquer also mirrors the sky at grazing angles.
  float fresnel = pow(1.0 - max(dot(n, toEye), 0.0), 5.0);
  specular += dark * fresnel * 0.3;

  float facing = max(dot(n, toEye), 0.0);
  float rim = pow(1.0 - facing, 3.0) * (0.35 + 0.65 * max(n.y, 0.0));

  vec3 color = base * light + uKeyColor * specular + uRimColor * rim;

  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    float distanceToEye = length(uEye - vWorldPosition);
    fog = clamp((distanceToEye - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  fragColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
