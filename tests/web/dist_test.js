// The web folder as dist.js makes it, from a small content folder and a stand-in module:
// what is in it and nothing else, names that are the hashes of the bytes, twins that are the
// files, which pack each content file goes in, and what the worker keeps.
//
//   node --test tests/web/dist_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync, spawnSync } = require('child_process');

const dist = path.resolve(__dirname, '../../frontends/web/dist.js');
const kFont = path.resolve(__dirname, '../../content/fonts/DejaVuSans-Bold.ttf');
const sha = (b) => crypto.createHash('sha256').update(b).digest('hex');

// Loading, two boot levels and two later ones; Level3 and Level4 share one picture.
function content(top) {
  const c = path.join(top, 'content');
  const put = (p, text) => {
    fs.mkdirSync(path.dirname(path.join(c, p)), { recursive: true });
    fs.writeFileSync(path.join(c, p), text);
  };
  put('build.json', JSON.stringify({ format: 1, scenes: ['scenes/Loading.json', 'scenes/Level1.json', 'scenes/Level2.json', 'scenes/Level3.json', 'scenes/Level4.json'] }));
  put('scenes/Loading.json', JSON.stringify({ objects: [{ image: 'textures/ui/logo.png' }] }));
  for (const n of [1, 2, 3, 4])
    put(`scenes/Level${n}.json`, JSON.stringify({ recipe: `assets/recipes/Level${n}.json`, music: 'sounds/music.wav',
                                                  shared: n >= 3 ? 'textures/levels/shared.png' : 'textures/ui/logo.png' }));
  for (const n of [1, 2, 3, 4]) {
    put(`assets/recipes/Level${n}.json`, JSON.stringify({ mask: `textures/levels/Level${n}/mask.png`, mesh: `meshes/level${n}.obj` }));
    put(`textures/levels/Level${n}/mask.png`, 'mask ' + n);
    put(`meshes/level${n}.obj`, 'v 0 0 0\n'.repeat(n));
  }
  put('textures/levels/shared.png', 'shared');
  put('textures/ui/logo.png', 'logo');
  fs.mkdirSync(path.join(c, 'fonts'), { recursive: true });
  fs.copyFileSync(kFont, path.join(c, 'fonts/Font.ttf'));
  put('sounds/music.wav', 'RIFF'.repeat(200));
  put('resources/Shop/item.json', JSON.stringify({ type: 'ShopItem' }));
  put('README.md', 'notes');
  put('schema/scene.schema.json', '{}');
  return c;
}

function makeDist(extraArgs = [], more = () => {}) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'sf-dist-'));
  const c = content(top);
  more(c);
  const build = path.join(top, 'build');
  fs.mkdirSync(build);
  fs.writeFileSync(path.join(build, 'sprayfair.js'), 'var Sprayfair = function () {};\n'.repeat(50));
  fs.writeFileSync(path.join(build, 'sprayfair.wasm'), Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]), Buffer.alloc(4000)]));
  const out = path.join(build, 'dist');
  execFileSync(process.execPath, [dist, '--build', build, '--content', c, '--out', out, '--boot-levels', '2', ...extraArgs], { stdio: 'pipe' });
  return { top, out };
}

function readPack(bytes) {
  assert.strictEqual(bytes.toString('latin1', 0, 4), 'SFPK');
  const n = bytes.readUInt32LE(4);
  const header = JSON.parse(bytes.toString('utf8', 8, 8 + n));
  const files = new Map();
  for (const [p, offset, size] of header.files) files.set(p, bytes.subarray(8 + n + offset, 8 + n + offset + size));
  return files;
}

test('the folder holds the page, the worker and hashed files with their twins, nothing else', () => {
  const { top, out } = makeDist();
  try {
    const names = fs.readdirSync(out);
    for (const name of names) {
      const twin = /\.(br|gz)$/.exec(name);
      const base = twin ? name.slice(0, -3) : name;
      if (twin) {
        const bytes = fs.readFileSync(path.join(out, name));
        const plain = twin[1] === 'br' ? zlib.brotliDecompressSync(bytes) : zlib.gunzipSync(bytes);
        assert.ok(plain.equals(fs.readFileSync(path.join(out, base))), `${name} is not its file`);
        continue;
      }
      if (base === 'index.html' || base === 'sw.js') continue;
      const m = /^[a-z0-9-]+\.([0-9a-f]{12})\.(js|wasm|pack|png|webmanifest)$/.exec(base);
      assert.ok(m, `${name}: not a file a browser needs`);
      assert.strictEqual(sha(fs.readFileSync(path.join(out, base))).slice(0, 12), m[1], `${name}: the name is not the hash`);
    }
    // The page names the module's script, its own and the recorder's, with their integrity.
    const page = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    const scripts = [...page.matchAll(/<script src="([^"]+)" integrity="sha256-([^"]+)"/g)];
    assert.strictEqual(scripts.length, 3);
    for (const [, src, integrity] of scripts)
      assert.strictEqual(crypto.createHash('sha256').update(fs.readFileSync(path.join(out, src))).digest('base64'), integrity, src);
    assert.match(page, /<link rel="manifest" href="manifest\.[0-9a-f]{12}\.webmanifest">/);  // added after the first frame
    const manifest = JSON.parse(fs.readFileSync(path.join(out, page.match(/manifest\.[0-9a-f]{12}\.webmanifest/)[0]), 'utf8'));
    assert.strictEqual(manifest.display, 'standalone');
    assert.strictEqual(manifest.orientation, 'portrait');
    for (const icon of manifest.icons) {
      const png = fs.readFileSync(path.join(out, icon.src));
      assert.strictEqual(png.readUInt32BE(16) + 'x' + png.readUInt32BE(20), icon.sizes, icon.src);
    }
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

test('the boot pack holds what the first levels and every scene need; later levels own their pictures', () => {
  const { top, out } = makeDist(['--no-twins']);
  try {
    const page = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    const build = JSON.parse(page.match(/<script type="application\/json" id="sf-build">(.*?)<\/script>/)[1]);
    const packs = new Map(build.packs.map((p) => [p.name, p]));
    assert.deepStrictEqual([...packs.keys()], ['boot', 'scenes', 'level3', 'sounds', 'level4']);
    const files = (name) => {
      const p = packs.get(name);
      const bytes = fs.readFileSync(path.join(out, p.url));
      assert.strictEqual(bytes.length, p.bytes);
      assert.strictEqual(sha(bytes), p.sha256);
      return [...readPack(bytes).keys()];
    };
    const boot = files('boot');
    for (const f of ['build.json', 'scenes/Level2.json', 'assets/recipes/Level2.json', 'scenes/Level3.json', 'scenes/Level4.json',
                     'textures/levels/Level1/mask.png', 'meshes/level2.obj', 'textures/levels/shared.png', 'fonts/Font.ttf', 'resources/Shop/item.json'])
      assert.ok(boot.includes(f), `boot lacks ${f}`);
    for (const f of ['README.md', 'schema/scene.schema.json', 'sounds/music.wav', 'textures/levels/Level3/mask.png', 'assets/recipes/Level4.json'])
      assert.ok(!boot.includes(f), `boot holds ${f}`);
    // The later levels' JSON in one pack; the build list's later scenes boot empty, never
    // opened before their pack and the JSON's are in.
    assert.deepStrictEqual(files('scenes'), ['assets/recipes/Level3.json', 'assets/recipes/Level4.json', 'scenes/Level3.json', 'scenes/Level4.json']);
    const bootBytes = readPack(fs.readFileSync(path.join(out, packs.get('boot').url)));
    assert.deepStrictEqual(JSON.parse(bootBytes.get('scenes/Level3.json')), { format: 1, objects: [] });
    assert.deepStrictEqual(packs.get('level4').needs, ['scenes']);
    assert.deepStrictEqual(packs.get('scenes').scenes, []);
    assert.deepStrictEqual(files('level3'), ['meshes/level3.obj', 'textures/levels/Level3/mask.png']);
    assert.deepStrictEqual(packs.get('level3').scenes, ['Level3']);
    assert.deepStrictEqual(packs.get('level4').indices, [4]);
    assert.deepStrictEqual(files('sounds'), ['sounds/music.wav']);
    // The bytes come through whole.
    const level3 = readPack(fs.readFileSync(path.join(out, packs.get('level3').url)));
    assert.strictEqual(level3.get('textures/levels/Level3/mask.png').toString(), 'mask 3');

    // The worker keeps the page and the boot files at once, the later packs as they come.
    const sw = fs.readFileSync(path.join(out, 'sw.js'), 'utf8');
    const precache = JSON.parse(sw.match(/const SF_PRECACHE = (.*);/)[1]);
    const all = JSON.parse(sw.match(/const SF_FILES = (.*);/)[1]);
    assert.ok(precache.includes('index.html') && precache.includes(packs.get('boot').url) && precache.includes(build.wasm.url));
    assert.ok(!precache.includes(packs.get('level3').url));
    assert.ok(all.includes(packs.get('level3').url));
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

test('the looks a first level 1 cannot show come after the first frame, with stand-ins in the boot pack', () => {
  const { makeIcon } = require('../../apps/tools/make_icons.js');
  const { decodePng } = require('../../frontends/web/stand_in.js');
  // One shelf of four looks; level 1 wears the first. The buyer's face shows only at the end.
  const extra = (c) => {
    const put = (p, bytes) => {
      fs.mkdirSync(path.dirname(path.join(c, p)), { recursive: true });
      fs.writeFileSync(path.join(c, p), bytes);
    };
    for (let k = 0; k < 4; k++) {
      put(`resources/Shop/Wall/Wall${k}.json`, JSON.stringify({ type: 'ProductMaterial', fields: { product: `assets/materials/Wall${k}.json`, image: `textures/shop/Wall${k}.png` } }));
      put(`assets/materials/Wall${k}.json`, JSON.stringify({ type: 'Material', fields: { texture: `textures/looks/wall${k}.png` } }));
      // The last look's picture is one the stand-in maker cannot read: it stays whole.
      put(`textures/looks/wall${k}.png`, k === 3 ? Buffer.from('not a picture the packer reads') : makeIcon(64));
      put(`textures/shop/Wall${k}.png`, makeIcon(32));
    }
    put('textures/ui/buyer0.png', makeIcon(48));
    // Level 1's first step sprays; its second takes the hand, whose mesh is not drawn before.
    const tool = (name, mesh) => ({ name, children: [{ name: 'Body', components: [{ type: 'MeshDisplay', fields: { mesh } }] }] });
    put('scenes/Level1.json', JSON.stringify({
      wall: 'assets/materials/Wall0.json', buyer: 'textures/ui/buyer0.png', recipe: 'assets/recipes/Level1.json',
      objects: [{ name: 'Tools', components: [{ type: 'ToolController', fields: { toolLists: [
        { typeOfTool: 'spray', tool: ['Tools/Spray'] }, { typeOfTool: 'hand', tool: ['Tools/Hand'] }] } }],
                  children: [tool('Spray', 'can'), tool('Hand', 'glove')] },
                { name: 'Table', components: [{ type: 'MeshDisplay', fields: { mesh: 'table' } }] }],
    }));
    put('assets/recipes/Level1.json', JSON.stringify({ type: 'PaperTable', mesh: 'meshes/level1.obj',
                                                       fields: { toolTables: ['assets/levels/Level1/1.json', 'assets/levels/Level1/2.json'] } }));
    put('assets/levels/Level1/1.json', JSON.stringify({ type: 'SprayTable', fields: { sprayLayer: { texture: 'textures/levels/Level1/mask.png' } } }));
    put('assets/levels/Level1/2.json', JSON.stringify({ type: 'HandTable', fields: { handLayer: { texture: 'textures/levels/Level1/mask.png' } } }));
    for (const m of ['can', 'glove', 'table']) put(`meshes/${m}.obj`, `v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n# ${m}\n`);
  };
  const { top, out } = makeDist(['--no-twins'], extra);
  try {
    const page = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    const build = JSON.parse(page.match(/<script type="application\/json" id="sf-build">(.*?)<\/script>/)[1]);
    const packs = new Map(build.packs.map((p) => [p.name, p]));
    assert.deepStrictEqual([...packs.keys()].slice(0, 3), ['boot', 'looks', 'scenes']);
    const later = ['textures/looks/wall1.png', 'textures/looks/wall2.png',
                   'textures/shop/Wall0.png', 'textures/shop/Wall2.png', 'textures/shop/Wall3.png', 'textures/ui/buyer0.png'];
    assert.deepStrictEqual(packs.get('looks').files, ['meshes/glove.obj', ...later]);
    const looks = readPack(fs.readFileSync(path.join(out, packs.get('looks').url)));
    const boot = readPack(fs.readFileSync(path.join(out, packs.get('boot').url)));
    assert.deepStrictEqual([...looks.keys()], ['meshes/glove.obj', ...later]);
    // The hand's mesh: itself after the first frame, a one-triangle stand-in before; the
    // meshes of the first step's tool, of the rest of the scene and of a path stay whole.
    const content = (f) => fs.readFileSync(path.join(top, 'content', f));
    assert.ok(looks.get('meshes/glove.obj').equals(content('meshes/glove.obj')));
    assert.match(boot.get('meshes/glove.obj').toString(), /^(#.*\n)?v 0 0 0\nv 0\.001 0 0\nv 0 0\.001 0\nf 1 2 3\n$/);
    for (const f of ['meshes/can.obj', 'meshes/table.obj', 'meshes/level1.obj']) assert.ok(boot.get(f).equals(content(f)), f);
    // Worn by level 1, or on its shelf as the first look for sale: the pictures themselves,
    // their rows stored for the pack's brotli (the same pixels); one the packer cannot read as
    // it was.
    const pixelsOf = (bytes, f) => { const d = decodePng(bytes, f); return [d.width, d.height, d.px.toString('hex')].join(); };
    for (const f of ['textures/looks/wall0.png', 'textures/shop/Wall1.png']) {
      const whole = fs.readFileSync(path.join(top, 'content', f));
      assert.strictEqual(pixelsOf(boot.get(f), f), pixelsOf(whole, f), `${f} is not itself in the boot pack`);
      assert.ok(boot.get(f).length > whole.length, `${f}: its rows are not stored`);
    }
    assert.ok(boot.get('textures/looks/wall3.png').equals(fs.readFileSync(path.join(top, 'content', 'textures/looks/wall3.png'))));
    // The rest: a stand-in of at most 16 texels a side, in the picture's own colours.
    for (const f of later) {
      assert.strictEqual(pixelsOf(looks.get(f), f), pixelsOf(fs.readFileSync(path.join(top, 'content', f)), f), `${f} changed`);
      const whole = decodePng(looks.get(f), f), small = decodePng(boot.get(f), f);
      assert.ok(Math.max(small.width, small.height) <= 16 && small.width * whole.height === small.height * whole.width, `${f}: ${small.width}x${small.height}`);
      const mean = (img) => [0, 1, 2].map((c) => { let t = 0, a = 0; for (let i = 0; i < img.px.length; i += 4) { t += img.px[i + c] * img.px[i + 3]; a += img.px[i + 3]; } return t / a; });
      mean(small).forEach((v, c) => assert.ok(Math.abs(v - mean(whole)[c]) < 3, `${f}: channel ${c} is ${v}, the picture's ${mean(whole)[c]}`));
    }
    for (const p of build.packs.filter((q) => q.name.startsWith('level'))) assert.deepStrictEqual(p.needs, ['looks', 'scenes'], p.name);
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

test('a content file that is no JSON stops the folder with a line naming it', () => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'sf-dist-'));
  try {
    const c = content(top);
    fs.writeFileSync(path.join(c, 'assets/recipes/Level3.json'), '{ "mask": ');
    const build = path.join(top, 'build');
    fs.mkdirSync(build);
    fs.writeFileSync(path.join(build, 'sprayfair.js'), '');
    fs.writeFileSync(path.join(build, 'sprayfair.wasm'), '');
    const r = spawnSync(process.execPath, [dist, '--build', build, '--content', c, '--out', path.join(build, 'dist')], { encoding: 'utf8' });
    assert.strictEqual(r.status, 1);
    assert.match(r.stderr, /^dist\.js: .*assets\/recipes\/Level3\.json: not JSON/);
    assert.strictEqual(r.stderr.trim().split('\n').length, 1);
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

// A character's glyph through a font's own tables (cmap format 4, as DejaVu has): its
// number, its outline's bytes, its advance and left side bearing (or glyph `byNumber`'s).
function glyphInfo(font, cp, byNumber) {
  const t = new Map();
  for (let i = 0; i < font.readUInt16BE(4); i++) {
    const e = 12 + 16 * i;
    t.set(font.toString('latin1', e, e + 4), font.subarray(font.readUInt32BE(e + 8), font.readUInt32BE(e + 8) + font.readUInt32BE(e + 12)));
  }
  const cmap = t.get('cmap');
  let g = byNumber || 0;
  for (let i = 0; i < cmap.readUInt16BE(2) && !g && byNumber === undefined; i++) {
    const at = cmap.readUInt32BE(8 + 8 * i);
    if (cmap.readUInt16BE(at) !== 4) continue;
    const segs = cmap.readUInt16BE(at + 6) / 2, ends = at + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
    for (let s = 0; s < segs; s++) {
      if (cp > cmap.readUInt16BE(ends + 2 * s) || cp < cmap.readUInt16BE(starts + 2 * s)) continue;
      const range = cmap.readUInt16BE(ranges + 2 * s), delta = cmap.readInt16BE(deltas + 2 * s);
      g = range === 0 ? (cp + delta) & 0xffff : (cmap.readUInt16BE(ranges + 2 * s + range + 2 * (cp - cmap.readUInt16BE(starts + 2 * s))) + delta) & 0xffff;
      break;
    }
  }
  const long = t.get('head').readInt16BE(50) === 1, loca = t.get('loca');
  const [a, z] = long ? [loca.readUInt32BE(4 * g), loca.readUInt32BE(4 * g + 4)] : [2 * loca.readUInt16BE(2 * g), 2 * loca.readUInt16BE(2 * g + 2)];
  const metrics = t.get('hhea').readUInt16BE(34), hmtx = t.get('hmtx');
  const advance = hmtx.readUInt16BE(4 * Math.min(g, metrics - 1));
  const lsb = g < metrics ? hmtx.readInt16BE(4 * g + 2) : hmtx.readInt16BE(4 * metrics + 2 * (g - metrics));
  const bytes = t.get('glyf').subarray(a, z);
  return { glyph: g, bytes, advance, lsb, composite: bytes.length >= 10 && bytes.readInt16BE(0) < 0 };
}

test('the cut font keeps the letters it keeps as they were (outline, advance, bearing) and drops the rest', () => {
  const { shrinkFont } = require('../../frontends/web/shrink_font.js');
  const whole = fs.readFileSync(kFont);
  const kept = 'Level 3 $0 Tap to start …é€Å';
  const keep = new Set([...kept].map((c) => c.codePointAt(0)));
  const { font, glyphs } = shrinkFont(whole, keep);
  assert.ok(font.length < whole.length / 10 && glyphs < 40, `${font.length} bytes, ${glyphs} glyphs`);
  let composites = 0;
  for (const ch of new Set(kept)) {
    const a = glyphInfo(whole, ch.codePointAt(0)), b = glyphInfo(font, ch.codePointAt(0));
    assert.ok(b.glyph > 0, `${ch} lost its glyph`);
    assert.deepStrictEqual([b.advance, b.lsb], [a.advance, a.lsb], `${ch}: its metrics changed`);
    if (a.composite) {
      // Numbered anew, a composite's parts differ only in their glyph numbers.
      composites++;
      assert.ok(b.composite && b.bytes.length - a.bytes.length < 4 && b.bytes.subarray(0, 10).equals(a.bytes.subarray(0, 10)), `${ch}: its composite changed`);
      // Each part is the same outline under its new number (flags, then the part's number).
      const partsOf = (info) => {
        const out = [];
        for (let p = 10; ;) {
          const flags = info.bytes.readUInt16BE(p);
          out.push(info.bytes.readUInt16BE(p + 2));
          p += 4 + (flags & 0x1 ? 4 : 2) + (flags & 0x8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
          if (!(flags & 0x20)) return out;
        }
      };
      const outline = (f, g) => glyphInfo(f, -1, g).bytes;
      const was = partsOf(a), now = partsOf(b);
      assert.strictEqual(now.length, was.length, ch);
      was.forEach((g, i) => assert.ok(outline(font, now[i]).subarray(0, outline(whole, g).length).equals(outline(whole, g)), `${ch}: part ${i} changed`));
    } else {
      assert.ok(b.bytes.subarray(0, a.bytes.length).equals(a.bytes) && b.bytes.length - a.bytes.length < 4, `${ch}: its outline changed`);
    }
  }
  assert.ok(composites > 0, 'no composite glyph among the letters: the test would miss their parts');
  for (const ch of ['Ж', 'Z']) assert.strictEqual(glyphInfo(font, ch.codePointAt(0)).glyph, 0, `${ch} should be gone`);
  assert.throws(() => shrinkFont(Buffer.from('not a font at all'), keep, 'fonts/x.ttf'), /fonts\/x\.ttf: /);
});
