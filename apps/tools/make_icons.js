#!/usr/bin/env node
// The web app's icons, drawn here rather than shipped as pictures: the game's orange, the
// painting's frame and sheet, and a spray of paint across it. The same bytes on every run.
// A maskable icon keeps everything inside the middle 80 % (the circle a launcher may crop to).
//
//   node apps/tools/make_icons.js SIZE [--maskable] OUT.png
'use strict';
const zlib = require('zlib');

// The interface's colours (the buttons, the frame, the sheet, the text).
const kOrange = [0xff, 0x8a, 0x33];
const kFrame = [0xaf, 0x88, 0x56];
const kSheet = [0xf0, 0xec, 0xe2];
const kInk = [0x21, 0x21, 0x29];
const kPaint = [[0xe8, 0x3a, 0x3a], [0x3a, 0x8c, 0xe8], [0x4c, 0xb0, 0x50], [0xff, 0xc1, 0x2e]];

// A tiny deterministic random source, so the spray's dots are the same every build.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

// Shapes in unit coordinates (0..1 across the icon), drawn in order; each answers coverage.
function shapes(maskable) {
  const k = maskable ? 0.8 : 1;  // everything shrinks into the safe circle when maskable
  const c = (v) => 0.5 + (v - 0.5) * k;
  const list = [];
  const box = (x0, y0, x1, y1, r, color) =>
    list.push({ color, inside: (x, y) => {
      const cx = Math.min(Math.max(x, x0 + r), x1 - r), cy = Math.min(Math.max(y, y0 + r), y1 - r);
      return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
    } });
  const disc = (x, y, r, color) => list.push({ color, inside: (px, py) => (px - x) ** 2 + (py - y) ** 2 <= r * r });
  // The background: the whole square when maskable (the launcher shapes it), else a rounded one.
  if (maskable) box(0, 0, 1, 1, 0, kOrange);
  else box(0.02, 0.02, 0.98, 0.98, 0.2, kOrange);
  box(c(0.2), c(0.16), c(0.8), c(0.84), 0.04 * k, kFrame);
  box(c(0.28), c(0.24), c(0.72), c(0.66), 0.01 * k, kSheet);
  // The spray: a dense blot and a scatter of dots around it, in the paints' colours.
  const rnd = random(7);
  disc(c(0.47), c(0.44), 0.12 * k, kPaint[0]);
  disc(c(0.57), c(0.5), 0.08 * k, kPaint[1]);
  for (let i = 0; i < 40; i++) {
    const a = rnd() * Math.PI * 2, d = 0.1 + rnd() * 0.1, r = (0.006 + rnd() * 0.014) * k;
    const x = c(0.5 + Math.cos(a) * d), y = c(0.45 + Math.sin(a) * d * 0.85);
    if (x - r > c(0.28) && x + r < c(0.72) && y - r > c(0.24) && y + r < c(0.66)) disc(x, y, r, kPaint[i % kPaint.length]);
  }
  // The sheet's foot: a bar in the text's colour, as the level's progress slider.
  box(c(0.3), c(0.73), c(0.7), c(0.77), 0.02 * k, kInk);
  box(c(0.3), c(0.73), c(0.55), c(0.77), 0.02 * k, kPaint[3]);
  return list;
}

// An RGBA picture of `size` pixels square, 4 x 4 samples a pixel for smooth edges.
function draw(size, maskable) {
  const list = shapes(maskable);
  const px = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) {
          const u = (x + (sx + 0.5) / n) / size, v = (y + (sy + 0.5) / n) / size;
          let col = null;
          for (const s of list) if (s.inside(u, v)) col = s.color;
          if (col) { r += col[0]; g += col[1]; b += col[2]; a += 1; }
        }
      const i = (y * size + x) * 4;
      // Colours are kept unpremultiplied: the average of the covered samples.
      px[i] = a ? Math.round(r / a) : 0;
      px[i + 1] = a ? Math.round(g / a) : 0;
      px[i + 2] = a ? Math.round(b / a) : 0;
      px[i + 3] = Math.round((a * 255) / (n * n));
    }
  return px;
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let i = 0; i < 256; i++) {
    let c = i;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[i] = c >>> 0;
  }
  return t;
})();
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// The icon as PNG bytes (RGBA, each row filtered by its left neighbour).
function makeIcon(size, maskable = false) {
  if (!Number.isInteger(size) || size < 16 || size > 1024) throw new Error(`make_icons: a size from 16 to 1024, not ${size}`);
  const px = draw(size, maskable);
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    const o = y * (size * 4 + 1);
    rows[o] = 1;  // Sub
    for (let x = 0; x < size * 4; x++) {
      const left = x >= 4 ? px[y * size * 4 + x - 4] : 0;
      rows[o + 1 + x] = (px[y * size * 4 + x] - left) & 0xff;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;   // bits
  ihdr[9] = 6;   // RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const maskable = args.includes('--maskable');
  const rest = args.filter((a) => a !== '--maskable');
  if (rest.length !== 2) {
    console.error('usage: make_icons.js SIZE [--maskable] OUT.png');
    process.exit(2);
  }
  require('fs').writeFileSync(rest[1], makeIcon(Number(rest[0]), maskable));
}

module.exports = { makeIcon };
