// The web folder's copy of a TrueType font, cut to the letters the game can show: the same
// glyph numbers, metrics and character map, and the outlines of only the glyphs the kept
// characters reach (composites with their parts); every other glyph is left empty, and the
// tables the game's font reader never reads (kerning and layout, hinting, glyph names) go.
// A kept letter draws exactly as from the whole font.
'use strict';

const kKeptTables = ['OS/2', 'cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'name'];

function tables(b, file) {
  if (b.length < 12) throw new Error(`${file}: too short for a font`);
  const out = new Map();
  const tag = b.readUInt32BE(0);
  if (tag !== 0x00010000 && tag !== 0x74727565) throw new Error(`${file}: not a TrueType font (its header)`);
  const n = b.readUInt16BE(4);
  if (12 + 16 * n > b.length) throw new Error(`${file}: its table directory reaches past the end`);
  for (let i = 0; i < n; i++) {
    const e = 12 + 16 * i;
    const tag = b.toString('latin1', e, e + 4), off = b.readUInt32BE(e + 8), len = b.readUInt32BE(e + 12);
    if (off + len > b.length) throw new Error(`${file}: the '${tag}' table reaches past the end`);
    if (!out.has(tag)) out.set(tag, b.subarray(off, off + len));
  }
  for (const t of ['cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp'])
    if (!out.has(t)) throw new Error(`${file}: no '${t}' table`);
  return out;
}

// The glyph of each codepoint, through the Unicode subtables (formats 4 and 12).
function glyphsOf(cmap, codepoints) {
  const found = new Set();
  const n = cmap.readUInt16BE(2);
  for (let i = 0; i < n; i++) {
    const platform = cmap.readUInt16BE(4 + 8 * i), encoding = cmap.readUInt16BE(6 + 8 * i);
    const at = cmap.readUInt32BE(8 + 8 * i);
    if (!((platform === 3 && (encoding === 1 || encoding === 10)) || platform === 0)) continue;
    const format = cmap.readUInt16BE(at);
    if (format === 4) {
      const segs = cmap.readUInt16BE(at + 6) / 2;
      const ends = at + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
      for (const cp of codepoints) {
        if (cp > 0xffff) continue;
        for (let s = 0; s < segs; s++) {
          if (cp > cmap.readUInt16BE(ends + 2 * s)) continue;
          const start = cmap.readUInt16BE(starts + 2 * s);
          if (cp < start) break;
          const delta = cmap.readInt16BE(deltas + 2 * s), range = cmap.readUInt16BE(ranges + 2 * s);
          let g;
          if (range === 0) g = (cp + delta) & 0xffff;
          else {
            const p = ranges + 2 * s + range + 2 * (cp - start);
            g = cmap.readUInt16BE(p);
            if (g) g = (g + delta) & 0xffff;
          }
          if (g) found.add(g);
          break;
        }
      }
    } else if (format === 12) {
      const groups = cmap.readUInt32BE(at + 12);
      for (let k = 0; k < groups; k++) {
        const g0 = at + 16 + 12 * k;
        const start = cmap.readUInt32BE(g0), end = cmap.readUInt32BE(g0 + 4), first = cmap.readUInt32BE(g0 + 8);
        for (const cp of codepoints) if (cp >= start && cp <= end) found.add(first + cp - start);
      }
    }
  }
  return found;
}

function checksum(b) {
  let sum = 0;
  for (let i = 0; i < b.length; i += 4) {
    const word = ((b[i] << 24) | ((b[i + 1] || 0) << 16) | ((b[i + 2] || 0) << 8) | (b[i + 3] || 0)) >>> 0;
    sum = (sum + word) >>> 0;
  }
  return sum;
}

function shrinkFont(bytes, codepoints, file = 'font') {
  const t = tables(bytes, file);
  const head = Buffer.from(t.get('head'));
  const longLoca = head.readInt16BE(50) === 1;
  const count = t.get('maxp').readUInt16BE(4);
  const loca = t.get('loca'), glyf = t.get('glyf');
  const where = (g) => (longLoca ? [loca.readUInt32BE(4 * g), loca.readUInt32BE(4 * g + 4)]
                                 : [2 * loca.readUInt16BE(2 * g), 2 * loca.readUInt16BE(2 * g + 2)]);
  const keep = new Set([0, ...glyphsOf(t.get('cmap'), codepoints)].filter((g) => g < count));
  // A composite glyph draws its parts: they are kept too.
  const todo = [...keep];
  while (todo.length) {
    const g = todo.pop();
    const [a, z] = where(g);
    if (z - a < 10 || glyf.readInt16BE(a) >= 0) continue;
    let p = a + 10;
    for (;;) {
      const flags = glyf.readUInt16BE(p), part = glyf.readUInt16BE(p + 2);
      if (part < count && !keep.has(part)) { keep.add(part); todo.push(part); }
      p += 4 + (flags & 0x1 ? 4 : 2) + (flags & 0x8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
      if (!(flags & 0x20) || p >= z) break;
    }
  }
  const parts = [];
  const newLoca = Buffer.alloc(4 * (count + 1));
  let at = 0;
  for (let g = 0; g < count; g++) {
    newLoca.writeUInt32BE(at, 4 * g);
    if (!keep.has(g)) continue;
    const [a, z] = where(g);
    const data = glyf.subarray(a, z);
    const padded = Buffer.alloc((data.length + 3) & ~3);
    data.copy(padded);
    parts.push(padded);
    at += padded.length;
  }
  newLoca.writeUInt32BE(at, 4 * count);
  head.writeInt16BE(1, 50);         // long offsets
  head.writeUInt32BE(0, 8);         // the whole font's checksum, written below
  const out = new Map(kKeptTables.filter((k) => t.has(k)).map((k) => [k, t.get(k)]));
  out.set('head', head);
  out.set('loca', newLoca);
  out.set('glyf', Buffer.concat(parts));
  const tags = [...out.keys()].sort();
  const dir = Buffer.alloc(12 + 16 * tags.length);
  dir.writeUInt32BE(0x00010000, 0);
  dir.writeUInt16BE(tags.length, 4);
  let pow = 1, log = 0;
  while (pow * 2 <= tags.length) { pow *= 2; log++; }
  dir.writeUInt16BE(pow * 16, 6);
  dir.writeUInt16BE(log, 8);
  dir.writeUInt16BE(tags.length * 16 - pow * 16, 10);
  const bodies = [];
  let offset = dir.length;
  tags.forEach((tag, i) => {
    const body = out.get(tag);
    const e = 12 + 16 * i;
    dir.write(tag, e, 'latin1');
    dir.writeUInt32BE(checksum(body), e + 4);
    dir.writeUInt32BE(offset, e + 8);
    dir.writeUInt32BE(body.length, e + 12);
    const padded = Buffer.alloc((body.length + 3) & ~3);
    body.copy(padded);
    bodies.push(padded);
    offset += padded.length;
  });
  const font = Buffer.concat([dir, ...bodies]);
  const headAt = dir.readUInt32BE(12 + 16 * tags.indexOf('head') + 8);
  font.writeUInt32BE((0xb1b0afba - checksum(font)) >>> 0, headAt + 8);
  return { font, glyphs: keep.size, of: count };
}

module.exports = { shrinkFont };
