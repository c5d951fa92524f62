// A warm key light, a cool fill from the other side, a rim light round the edges facing away
// from the eye, and linear fog into the background's colour. On a software renderer every
// pixel runs all of it: small powers are products, and the eye's direction and distance come
// from one vector.
in vec3 vWorldPosition;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec4 vSheen;  // see scene.vert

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
  n = gl_FrontFacing ? n : -n;
  vec3 eyeward = uEye - vWorldPosition;
  float distanceToEye = length(eyeward);
  vec3 toEye = eyeward / distanceToEye;
  vec3 base = vColor.rgb;

  // Wrapped diffuse: the key light reaches a little past the terminator, which keeps the
  // shading soft.
  float keyFacing = dot(n, uKeyDirection);
  float key = clamp((keyFacing + 0.25) / 1.25, 0.0, 1.0);
  float fill = max(dot(n, uFillDirection), 0.0);
  float sky = 0.5 + 0.5 * n.y;  // more ambient on faces that look up
  vec3 light = uAmbient * mix(0.7, 1.0, sky) + uKeyColor * key + uFillColor * fill;

  vec3 halfway = normalize(uKeyDirection + toEye);
  float nh = max(dot(n, halfway), 0.0);
  float nh2 = nh * nh;
  float lit = step(0.0, keyFacing);
  // A tight highlight over a broad glow of the lacquer.
  float specular = lit * (vSheen.x * pow(nh, vSheen.y) + vSheen.z * (nh2 * nh2 * nh2));
  float facing = max(dot(n, toEye), 0.0);
  float away = 1.0 - facing;
  float away2 = away * away;
  // Lacquer also mirrors the sky at grazing angles.
  specular += vSheen.w * (away2 * away2 * away);

  float rim = away2 * away * (0.35 + 0.65 * max(n.y, 0.0));

  vec3 color = base * light + uKeyColor * specular + uRimColor * rim;

  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    fog = clamp((distanceToEye - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  }
  fragColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
