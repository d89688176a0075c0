// The web folder's copy of a TrueType font, cut to the letters the game can show: only the
// glyphs the kept characters reach (composites with their parts), numbered anew, with their
// outlines, advances and bearings as they were and a character map of the kept characters;
// the tables the game's font reader never reads (kerning and layout, hinting, glyph names)
// go. A kept letter draws exactly as from the whole font.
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

// The glyph of each codepoint, through the Unicode subtables (formats 4 and 12), as a map.
function glyphsOf(cmap, codepoints) {
  const found = new Map();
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
          if (g && !found.has(cp)) found.set(cp, g);
          break;
        }
      }
    } else if (format === 12) {
      const groups = cmap.readUInt32BE(at + 12);
      for (let k = 0; k < groups; k++) {
        const g0 = at + 16 + 12 * k;
        const start = cmap.readUInt32BE(g0), end = cmap.readUInt32BE(g0 + 4), first = cmap.readUInt32BE(g0 + 8);
        for (const cp of codepoints) if (cp >= start && cp <= end && !found.has(cp)) found.set(cp, first + cp - start);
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

// A format 4 character map (Windows, Unicode BMP) of `map` (codepoint -> glyph): one segment
// per run of codepoints whose glyphs follow each other, then the closing segment.
function format4(map) {
  const cps = [...map.keys()].filter((c) => c <= 0xfffe).sort((a, b) => a - b);
  const segs = [];
  for (const cp of cps) {
    const g = map.get(cp), last = segs[segs.length - 1];
    if (last && cp === last.end + 1 && g === last.glyph + (cp - last.start)) last.end = cp;
    else segs.push({ start: cp, end: cp, glyph: g });
  }
  segs.push({ start: 0xffff, end: 0xffff, glyph: 0, closing: true });
  const n = segs.length;
  const sub = Buffer.alloc(16 + 8 * n);
  let pow = 1, log = 0;
  while (pow * 2 <= n) { pow *= 2; log++; }
  sub.writeUInt16BE(4, 0);
  sub.writeUInt16BE(sub.length, 2);
  sub.writeUInt16BE(2 * n, 6);
  sub.writeUInt16BE(2 * pow, 8);
  sub.writeUInt16BE(log, 10);
  sub.writeUInt16BE(2 * n - 2 * pow, 12);
  segs.forEach((seg, i) => {
    sub.writeUInt16BE(seg.end, 14 + 2 * i);
    sub.writeUInt16BE(seg.start, 16 + 2 * n + 2 * i);
    sub.writeUInt16BE(seg.closing ? 1 : (seg.glyph - seg.start) & 0xffff, 16 + 4 * n + 2 * i);
    // idRangeOffset stays 0: every segment maps by its delta alone.
  });
  const head = Buffer.alloc(12);
  head.writeUInt16BE(0, 0);
  head.writeUInt16BE(1, 2);
  head.writeUInt16BE(3, 4);   // Windows
  head.writeUInt16BE(1, 6);   // Unicode BMP
  head.writeUInt32BE(12, 8);
  return Buffer.concat([head, sub]);
}

function shrinkFont(bytes, codepoints, file = 'font') {
  const t = tables(bytes, file);
  const head = Buffer.from(t.get('head'));
  const longLoca = head.readInt16BE(50) === 1;
  const count = t.get('maxp').readUInt16BE(4);
  const loca = t.get('loca'), glyf = t.get('glyf');
  const where = (g) => (longLoca ? [loca.readUInt32BE(4 * g), loca.readUInt32BE(4 * g + 4)]
                                 : [2 * loca.readUInt16BE(2 * g), 2 * loca.readUInt16BE(2 * g + 2)]);
  // The components of a composite glyph: [offset of the glyph number within the glyph, glyph].
  const components = (g) => {
    const [a, z] = where(g);
    const out = [];
    if (z - a < 10 || glyf.readInt16BE(a) >= 0) return out;
    let p = a + 10;
    for (;;) {
      if (p + 4 > z) throw new Error(`${file}: glyph ${g} is a composite that runs past its end`);
      const flags = glyf.readUInt16BE(p);
      out.push([p + 2 - a, glyf.readUInt16BE(p + 2)]);
      p += 4 + (flags & 0x1 ? 4 : 2) + (flags & 0x8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
      if (!(flags & 0x20)) break;
    }
    return out;
  };
  const mapped = glyphsOf(t.get('cmap'), codepoints);
  for (const [cp, g] of mapped) if (g >= count) mapped.delete(cp);
  const keep = new Set([0, ...mapped.values()]);
  // A composite glyph draws its parts: they are kept too.
  const todo = [...keep];
  while (todo.length)
    for (const [, part] of components(todo.pop()))
      if (part < count && !keep.has(part)) { keep.add(part); todo.push(part); }
  // The kept glyphs, numbered anew in their old order (.notdef stays 0).
  const order = [...keep].sort((a, b) => a - b);
  const renumber = new Map(order.map((g, i) => [g, i]));
  const parts = [];
  const newLoca = Buffer.alloc(4 * (order.length + 1));
  let at = 0;
  order.forEach((g, i) => {
    newLoca.writeUInt32BE(at, 4 * i);
    const [a, z] = where(g);
    const padded = Buffer.alloc((z - a + 3) & ~3);
    glyf.copy(padded, 0, a, z);
    for (const [offset, part] of components(g)) padded.writeUInt16BE(renumber.has(part) ? renumber.get(part) : 0, offset);
    parts.push(padded);
    at += padded.length;
  });
  newLoca.writeUInt32BE(at, 4 * order.length);
  // Every kept glyph keeps its advance and left side bearing, each as a full metric.
  const hhea = Buffer.from(t.get('hhea')), hmtx = t.get('hmtx');
  const metrics = hhea.readUInt16BE(34);
  const newHmtx = Buffer.alloc(4 * order.length);
  order.forEach((g, i) => {
    const advance = hmtx.readUInt16BE(4 * Math.min(g, metrics - 1));
    const lsb = g < metrics ? hmtx.readInt16BE(4 * g + 2) : hmtx.readInt16BE(4 * metrics + 2 * (g - metrics));
    newHmtx.writeUInt16BE(advance, 4 * i);
    newHmtx.writeInt16BE(lsb, 4 * i + 2);
  });
  hhea.writeUInt16BE(order.length, 34);
  const maxp = Buffer.from(t.get('maxp'));
  maxp.writeUInt16BE(order.length, 4);
  const cmap = format4(new Map([...mapped].map(([cp, g]) => [cp, renumber.get(g)])));
  head.writeInt16BE(1, 50);         // long offsets
  head.writeUInt32BE(0, 8);         // the whole font's checksum, written below
  const out = new Map(kKeptTables.filter((k) => t.has(k)).map((k) => [k, t.get(k)]));
  out.set('head', head);
  out.set('hhea', hhea);
  out.set('hmtx', newHmtx);
  out.set('maxp', maxp);
  out.set('cmap', cmap);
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
  return { font, glyphs: order.length, of: count };
}

module.exports = { shrinkFont };
