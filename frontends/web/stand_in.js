'use strict';
// A picture's stand-in: the same picture shrunk to a few texels (its longest side at most
// 16), as a PNG of its own. The boot pack carries one in place of each picture that comes
// after the first frame, so a look the player buys before its picture has come shows in its
// own colours rather than not at all; the picture itself replaces it as it arrives.
const zlib = require('zlib');

const kSide = 16;

// The picture as RGBA rows: 8-bit PNGs of every colour type (the content writes indexed and
// RGBA ones), not interlaced. Throws with the file's name on anything else.
function decodePng(bytes, name) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 33 || sig.some((b, i) => bytes[i] !== b)) throw new Error(`${name}: not a PNG file`);
  let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  let palette = null, alpha = null;
  const idat = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (at + 12 + length > bytes.length) throw new Error(`${name}: the chunk ${kind} at byte ${at} runs past the end`);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'tRNS') alpha = data;
    else if (kind === 'IDAT') idat.push(data);
    else if (kind === 'IEND') break;
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  if (depth !== 8 || !channels || interlace !== 0 || !width || !height || (type === 3 && !palette))
    throw new Error(`${name}: a PNG this packer cannot read (depth ${depth}, colour type ${type}, interlace ${interlace})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error(`${name}: the picture's data is cut short`);
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[x - channels] : 0, b = up[x], c = x >= channels ? up[x - channels] : 0;
      let p;
      if (filter === 0) p = 0;
      else if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else throw new Error(`${name}: row ${y} has an unknown filter ${filter}`);
      out[x] = (src[x] + p) & 0xff;
    }
  }
  const px = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const s = rows.subarray(i * channels, (i + 1) * channels);
    let r, g, b, a = 255;
    if (type === 3) {
      r = palette[s[0] * 3]; g = palette[s[0] * 3 + 1]; b = palette[s[0] * 3 + 2];
      if (alpha && s[0] < alpha.length) a = alpha[s[0]];
    } else if (type === 0 || type === 4) {
      r = g = b = s[0];
      if (type === 4) a = s[1];
    } else {
      r = s[0]; g = s[1]; b = s[2];
      if (type === 6) a = s[3];
    }
    px.set([r, g, b, a], i * 4);
  }
  return { width, height, px };
}

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

// The stand-in's PNG bytes: each texel the mean of the block of the picture it covers
// (colours weighted by their opacity), RGB when the picture is opaque, else RGBA.
function standIn(bytes, name) {
  const { width, height, px } = decodePng(bytes, name);
  const scale = Math.max(1, Math.ceil(Math.max(width, height) / kSide));
  const w = Math.max(1, Math.round(width / scale)), h = Math.max(1, Math.round(height / scale));
  const out = Buffer.alloc(w * h * 4);
  let opaque = true;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const x0 = Math.floor((x * width) / w), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * width) / w));
      const y0 = Math.floor((y * height) / h), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * height) / h));
      let r = 0, g = 0, b = 0, a = 0, n = 0;
      for (let v = y0; v < y1; v++)
        for (let u = x0; u < x1; u++) {
          const i = (v * width + u) * 4;
          r += px[i] * px[i + 3]; g += px[i + 1] * px[i + 3]; b += px[i + 2] * px[i + 3]; a += px[i + 3]; n++;
        }
      const o = (y * w + x) * 4;
      out[o] = a ? Math.round(r / a) : 0;
      out[o + 1] = a ? Math.round(g / a) : 0;
      out[o + 2] = a ? Math.round(b / a) : 0;
      out[o + 3] = Math.round(a / n);
      if (out[o + 3] !== 255) opaque = false;
    }
  const channels = opaque ? 3 : 4;
  const rows = Buffer.alloc(h * (w * channels + 1));
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++)
      for (let c = 0; c < channels; c++) rows[y * (w * channels + 1) + 1 + x * channels + c] = out[(y * w + x) * 4 + c];
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = opaque ? 2 : 6;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// The same PNG with its image data stored rather than deflated (the same filtered rows, so
// the same pixels): a pack is compressed whole, and brotli makes far less of a picture's
// deflated bytes than of its rows. Null for a file that is not a PNG this can read.
function storedPng(bytes) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 33 || sig.some((b, i) => bytes[i] !== b)) return null;
  const out = [bytes.subarray(0, 8)];
  const idat = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > bytes.length) return null;
    if (kind === 'IDAT') idat.push(bytes.subarray(at + 8, at + 8 + length));
    else if (kind === 'IEND') {
      let rows;
      try {
        rows = zlib.inflateSync(Buffer.concat(idat));
      } catch (e) {
        return null;
      }
      out.push(chunk('IDAT', zlib.deflateSync(rows, { level: 0 })), bytes.subarray(at, at + 12 + length));
      return Buffer.concat(out);
    } else out.push(bytes.subarray(at, at + 12 + length));
    at += 12 + length;
  }
  return null;
}

// A mesh's stand-in: one triangle a millimetre across, a readable mesh that draws as nothing
// to see. The boot pack carries it in place of a tool's mesh no boot level draws.
function meshStandIn() {
  return Buffer.from('# stand-in until the tool\'s own mesh arrives\nv 0 0 0\nv 0.001 0 0\nv 0 0.001 0\nf 1 2 3\n');
}

module.exports = { standIn, decodePng, storedPng, meshStandIn };
