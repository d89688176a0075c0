#!/usr/bin/env node
// Makes the folder a host serves (build/web/dist) from the web build and the content folder:
// only what a browser needs, every file but the page (and the service worker, whose address
// must stay put for the browser to find its updates) named by a hash of its bytes, and a
// brotli and a gzip twin beside each file that compresses.
//
// The content goes in packs. The boot pack holds what the first frame and the first levels
// need (the build list, their scene and asset files and the shared ones, fonts, interface
// pictures, meshes, the looks they wear); after the first frame come the looks for sale (the
// boot pack holds stand-ins for them), every later level's JSON in one pack, each later
// level's own pictures in a pack of their own (at once when the player opens that level),
// and the sounds. Which files a level owns is read off the files themselves: a file that
// only one later level's scene reaches (through the paths its JSON names) is that level's;
// everything else is shared and boots.
//
//   node frontends/web/dist.js --build build/web --content content --out build/web/dist
//                              [--wasm-opt PATH] [--boot-levels N] [--no-twins]
//
// --no-twins leaves the compressed twins out (quick folders for tests).
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const here = __dirname;

function fail(line) {
  console.error('dist.js: ' + line);
  process.exit(1);
}

function parseArgs(argv) {
  const o = { wasmOpt: '', bootLevels: 1, twins: true };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = argv[i + 1];
    if (a === '--no-twins') { o.twins = false; continue; }
    if (a === '--build') o.build = v;
    else if (a === '--content') o.content = v;
    else if (a === '--out') o.out = v;
    else if (a === '--wasm-opt') o.wasmOpt = v;
    else if (a === '--boot-levels') o.bootLevels = Number(v);
    else fail(`unknown argument '${a}'`);
    i++;
  }
  if (!o.build || !o.content || !o.out) fail('usage: dist.js --build DIR --content DIR --out DIR [--wasm-opt PATH] [--boot-levels N]');
  if (!Number.isInteger(o.bootLevels) || o.bootLevels < 0) fail('--boot-levels takes a whole number');
  return o;
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// Content-relative paths of every file under `dir`, '/' between names, in byte order.
function walk(dir, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
    const p = rel ? rel + '/' + e.name : e.name;
    if (e.isDirectory()) out.push(...walk(dir, p));
    else if (e.isFile()) out.push(p);
  }
  return out.sort();
}

// What the game never reads at run time: the authors' notes and the editors' schemas.
const shipped = (p) => p !== 'README.md' && !p.startsWith('schema/');

// The content files a JSON file names (any string that is a content path), followed through
// the JSON files they name in turn.
function reach(contentDir, start, known) {
  const seen = new Set();
  const todo = [start];
  while (todo.length) {
    const p = todo.pop();
    if (seen.has(p)) continue;
    seen.add(p);
    if (!p.endsWith('.json')) continue;
    let doc;
    try {
      doc = JSON.parse(fs.readFileSync(path.join(contentDir, p), 'utf8'));
    } catch (e) {
      fail(`${path.join(contentDir, p)}: not JSON (${e.message.split('\n')[0]})`);
    }
    const visit = (v) => {
      if (typeof v === 'string') { if (known.has(v) && !seen.has(v)) todo.push(v); }
      else if (Array.isArray(v)) v.forEach(visit);
      else if (v && typeof v === 'object') Object.values(v).forEach(visit);
    };
    visit(doc);
  }
  return seen;
}

// The mesh files (meshes/NAME.obj, named "NAME" by a MeshDisplay) that none of `bootScenes`
// draws in its first step: those named only under the tools of kinds its first step does
// not take (a step's tool table `XTable` takes the tools of kind `x`; a scene's
// ToolController lists its tools by kind and object path). A mesh a boot file names by its
// path, or any other boot file names, is drawn.
function idleMeshes(contentDir, all, bootScenes, bootReached) {
  const read = (f) => JSON.parse(fs.readFileSync(path.join(contentDir, f), 'utf8'));
  const kinds = new Set();
  const named = new Set();
  const names = (v) => {
    if (Array.isArray(v)) v.forEach(names);
    else if (v && typeof v === 'object')
      for (const [k, x] of Object.entries(v)) {
        if (k === 'mesh' && typeof x === 'string') named.add(x);
        else names(x);
      }
  };
  for (const f of bootReached) {
    if (!f.endsWith('.json') || bootScenes.includes(f)) continue;
    const doc = read(f);
    const first = doc.type === 'PaperTable' && doc.fields && Array.isArray(doc.fields.toolTables) ? doc.fields.toolTables[0] : null;
    const type = typeof first === 'string' && bootReached.has(first) ? read(first).type : '';
    if (typeof type === 'string' && /^[A-Z]\w*Table$/.test(type)) kinds.add(type[0].toLowerCase() + type.slice(1, -5));
    names(doc);
  }
  for (const s of bootScenes) {
    const doc = read(s);
    const idle = new Set();
    const findTools = (o) => {
      for (const c of (o && o.components) || [])
        if (c.type === 'ToolController')
          for (const list of (c.fields && c.fields.toolLists) || [])
            if (!kinds.has(list.typeOfTool)) for (const t of list.tool || []) idle.add(t);
      for (const ch of (o && o.children) || []) findTools(ch);
    };
    (doc.objects || []).forEach(findTools);
    const drawn = (o, at) => {
      const here = at ? at + '/' + o.name : String(o.name);
      if (idle.has(here)) return;
      for (const c of o.components || []) if (c.fields && typeof c.fields.mesh === 'string') named.add(c.fields.mesh);
      for (const ch of o.children || []) drawn(ch, here);
    };
    (doc.objects || []).forEach((o) => drawn(o, ''));
  }
  return all.filter((f) => /^meshes\/[^/]+\.obj$/.test(f) && !bootReached.has(f) && !named.has(path.posix.basename(f, '.obj')));
}

// One pack: "SFPK", a little-endian u32 header length, the header (JSON: the build's pack
// format and each file's path, offset and length from the end of the header), the bytes.
// The small pictures go in with their rows stored (storedPng): the pack's brotli then
// compresses them some 20 % better; a level's large masks and previews stay deflated, or a
// pack would hold megabytes more once decoded, in memory and in the offline cache.
const kStoredPictureBytes = 64 * 1024;
function makePack(contentDir, files, replaced = new Map()) {
  const { storedPng } = require(path.join(here, 'stand_in.js'));
  const bodies = files.map((p) => {
    const bytes = replaced.get(p) || fs.readFileSync(path.join(contentDir, p));
    if (!p.endsWith('.png')) return bytes;
    const stored = storedPng(bytes);
    return stored && stored.length <= kStoredPictureBytes ? stored : bytes;
  });
  let offset = 0;
  const entries = files.map((p, i) => {
    const e = [p, offset, bodies[i].length];
    offset += bodies[i].length;
    return e;
  });
  const header = Buffer.from(JSON.stringify({ format: 1, files: entries }), 'utf8');
  const head = Buffer.alloc(8);
  head.write('SFPK', 0, 'latin1');
  head.writeUInt32LE(header.length, 4);
  return Buffer.concat([head, header, ...bodies]);
}

// Brotli at its best with a window as large as a pack, and gzip -9.
function twins(bytes) {
  const br = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  const gz = zlib.gzipSync(bytes, { level: 9 });
  return { br, gz };
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  const build = path.resolve(o.build), contentDir = path.resolve(o.content), out = path.resolve(o.out);
  for (const f of ['sprayfair.js', 'sprayfair.wasm'])
    if (!fs.existsSync(path.join(build, f))) fail(`${path.join(build, f)}: missing (build the sprayfair target first)`);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const written = [];  // { name, bytes, kind }
  const put = (stem, ext, bytes, kind) => {
    const hash = sha256(bytes);
    const name = `${stem}.${hash.slice(0, 12)}${ext}`;
    fs.writeFileSync(path.join(out, name), bytes);
    written.push({ name, bytes: bytes.length, kind });
    return { url: name, bytes: bytes.length, sha256: hash };
  };

  // ---- the module -----------------------------------------------------------------------
  let wasm = fs.readFileSync(path.join(build, 'sprayfair.wasm'));
  if (o.wasmOpt && fs.existsSync(o.wasmOpt)) {
    // The link already optimised for speed; this pass only drops what a browser never reads
    // (names, producers, debug sections) and folds what the link left.
    const tmp = path.join(build, 'sprayfair.dist.wasm');
    execFileSync(o.wasmOpt, [path.join(build, 'sprayfair.wasm'), '-o', tmp, '-O2', '--strip-debug', '--strip-producers',
                             '--enable-simd', '--enable-sign-ext', '--enable-mutable-globals', '--enable-bulk-memory',
                             '--enable-nontrapping-float-to-int'], { stdio: 'inherit' });
    wasm = fs.readFileSync(tmp);
  }
  const wasmFile = put('sprayfair', '.wasm', wasm, 'wasm');
  const glue = put('sprayfair', '.js', fs.readFileSync(path.join(build, 'sprayfair.js')), 'script');

  // ---- the content packs --------------------------------------------------------------------
  const all = walk(contentDir).filter(shipped);
  const known = new Set(all);
  const buildList = JSON.parse(fs.readFileSync(path.join(contentDir, 'build.json'), 'utf8'));
  const scenes = (buildList.scenes || []).filter((s) => typeof s === 'string' && known.has(s));
  const reachedBy = new Map();  // file -> scene indices reaching it
  scenes.forEach((s, i) => {
    for (const f of reach(contentDir, s, known)) {
      if (!reachedBy.has(f)) reachedBy.set(f, new Set());
      reachedBy.get(f).add(i);
    }
  });
  // A file is deferred when only one scene reaches it and the scene is past the boot levels:
  // a picture or mesh to that level's pack; a JSON file (the scene's own, its tool tables,
  // its recipe) to one pack of every later level's JSON, which, alike as they are, costs
  // little compressed together and much more apart. The build list wants every scene file at
  // start: the boot pack holds an empty scene in place of each, never opened, since its
  // scene is held until its packs are in.
  const lateOwner = (f) => {
    const by = reachedBy.get(f);
    if (!by || by.size !== 1) return -1;
    const i = [...by][0];
    return i > o.bootLevels ? i : -1;
  };
  const owner = (f) => (f.endsWith('.json') ? -1 : lateOwner(f));
  const lateJson = all.filter((f) => f.endsWith('.json') && lateOwner(f) >= 0);
  // The shop's pictures a first game's first scene does not show come after the first frame,
  // in a pack of their own: the looks for sale (their materials' pictures) and the shelves'
  // pictures, but for the looks the boot scenes wear and the shelves' pictures of the first
  // look for sale on each (product 1 of its folder, in the order the game loads them: by
  // name), which a first scene shows as it opens. The boot pack holds a stand-in for each
  // (stand_in.js), since the game reads every product as a scene opens; a look bought before
  // its pack came wears its stand-in, and a shelf shows the next one's, until it does (the
  // page then has the game read them again, and a renderer that drew one is made anew).
  const bootReached = new Set();
  scenes.forEach((s, i) => { if (i <= o.bootLevels) for (const f of reach(contentDir, s, known)) bootReached.add(f); });
  const looks = new Set();
  const shopDir = 'resources/Shop/';
  const shelves = new Map();
  for (const f of all)
    if (f.startsWith(shopDir) && f.endsWith('.json')) {
      const shelf = path.posix.dirname(f);
      if (!shelves.has(shelf)) shelves.set(shelf, []);
      shelves.get(shelf).push(f);
    }
  for (const products of shelves.values()) {
    products.sort();
    products.forEach((product, k) => {
      let doc;
      try {
        doc = JSON.parse(fs.readFileSync(path.join(contentDir, product), 'utf8'));
      } catch (e) {
        fail(`${path.join(contentDir, product)}: not JSON (${e.message.split('\n')[0]})`);
      }
      const image = doc && doc.fields && doc.fields.image;
      for (const f of reach(contentDir, product, known))
        if (f.endsWith('.png') && owner(f) < 0 && !bootReached.has(f) && !(k === 1 && f === image)) looks.add(f);
    });
  }
  // With them, the interface's pictures a scene shows only well after it opens: the buyers'
  // faces (the bidding screen, once the picture is done), the finger of the first step's hint
  // (after the first tap), the finished picture's shine, the win panel's coins and the level
  // menu's locks (after a tap on it).
  for (const f of all) if (/^textures\/ui\/(buyer\d+|finger|shine|coin|lock)\.png$/.test(f) && owner(f) < 0) looks.add(f);
  // And the meshes of the tools no boot level takes up at its first step (the hand and the
  // scraper of level 1's later steps, the bowl of later levels): every level names every
  // tool, but a tool is drawn only while a step of its kind is on.
  const lateMeshes = idleMeshes(contentDir, all, scenes.filter((s, i) => i <= o.bootLevels), bootReached)
    .filter((f) => owner(f) < 0);
  for (const f of lateMeshes) looks.add(f);
  const groups = new Map();  // scene index -> files
  const boot = [], sounds = [];
  for (const f of all) {
    const i = owner(f);
    if (i >= 0) {
      if (!groups.has(i)) groups.set(i, []);
      groups.get(i).push(f);
    } else if (f.startsWith('sounds/')) sounds.push(f);
    else if (!looks.has(f) && !lateJson.includes(f)) boot.push(f);
  }
  // The fonts, cut to every letter the game can show: what the content and the game's own
  // code write (any character of their files), printable Latin-1, and the common punctuation,
  // currency and replacement signs.
  const letters = new Set();
  for (let c = 0x20; c < 0x7f; c++) letters.add(c);
  for (let c = 0xa0; c <= 0xff; c++) letters.add(c);
  for (let c = 0x2010; c <= 0x203a; c++) letters.add(c);
  for (const c of [0x20ac, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2713, 0x2715, 0x2605, 0x2665, 0xfffd]) letters.add(c);
  const addText = (file) => { for (const ch of fs.readFileSync(file, 'utf8')) letters.add(ch.codePointAt(0)); };
  for (const f of all) if (f.endsWith('.json')) addText(path.join(contentDir, f));
  for (const dir of ['apps', 'flow', 'economy', 'painting', 'platform', 'input']) {
    const top = path.join(here, '../..', dir);
    if (fs.existsSync(top)) for (const f of walk(top)) if (/\.(cpp|h)$/.test(f)) addText(path.join(top, f));
  }
  const { shrinkFont } = require(path.join(here, 'shrink_font.js'));
  const replaced = new Map();
  for (const f of boot.filter((p) => p.endsWith('.ttf'))) {
    const whole = fs.readFileSync(path.join(contentDir, f));
    let cut;
    try {
      cut = shrinkFont(whole, letters, path.join(contentDir, f));
    } catch (e) {
      fail(e.message);
    }
    replaced.set(f, cut.font);
    console.log(`dist: ${f}: ${cut.glyphs} of ${cut.of} glyphs kept, ${whole.length} to ${cut.font.length} bytes`);
  }

  const { standIn, meshStandIn } = require(path.join(here, 'stand_in.js'));
  // A picture the stand-in maker cannot read (a kind of PNG the content does not write today)
  // stays whole in the boot pack; the game's own check judges the file itself.
  const lookFiles = [];
  for (const f of [...looks].sort()) {
    if (f.endsWith('.obj')) {
      replaced.set(f, meshStandIn());
      lookFiles.push(f);
      continue;
    }
    try {
      replaced.set(f, standIn(fs.readFileSync(path.join(contentDir, f)), path.join(contentDir, f)));
      lookFiles.push(f);
    } catch (e) {
      console.log(`dist: ${f} stays whole in the boot pack (${e.message})`);
    }
  }

  const packs = [];
  const sceneName = (i) => path.basename(scenes[i], '.json');
  const lateScenes = scenes.map((f, i) => i).filter((i) => lateJson.includes(scenes[i]));
  for (const i of lateScenes) replaced.set(scenes[i], Buffer.from('{"format": 1, "objects": []}\n'));
  const bootPack = put('boot', '.pack', makePack(contentDir, [...boot, ...looks, ...lateScenes.map((i) => scenes[i])].sort(), replaced), 'pack');
  packs.push({ name: 'boot', ...bootPack, when: 'boot', scenes: [], indices: [] });
  // The order the page fetches them in: the looks, the later levels' JSON, the next level,
  // the sounds, then the road onwards. Every later level wears the looks and reads its JSON:
  // its scene opens once all three packs are in. A later scene with no pack of its own opens
  // with the JSON's. A saved game (`withSave`) boots with the looks and the JSON: it may wear
  // any look and resume at any level.
  const needs = [];
  if (lookFiles.length) {
    packs.push({ name: 'looks', ...put('looks', '.pack', makePack(contentDir, lookFiles), 'pack'), when: 'after', scenes: [], indices: [],
                 files: lookFiles, withSave: true });
    needs.push('looks');
  }
  if (lateJson.length) {
    const alone = lateScenes.filter((i) => !groups.has(i));
    packs.push({ name: 'scenes', ...put('scenes', '.pack', makePack(contentDir, lateJson), 'pack'), when: 'after',
                 scenes: alone.map(sceneName), indices: alone, withSave: true });
    needs.push('scenes');
  }
  const firstLevel = packs.length;
  for (const [i, files] of [...groups].sort((a, b) => a[0] - b[0])) {
    const name = sceneName(i).toLowerCase();
    packs.push({ name, ...put(name, '.pack', makePack(contentDir, files), 'pack'), when: 'after', scenes: [sceneName(i)], indices: [i],
                 needs: lateScenes.includes(i) ? needs : needs.filter((n) => n !== 'scenes') });
  }
  if (sounds.length)
    packs.splice(Math.min(firstLevel + 1, packs.length), 0,
                 { name: 'sounds', ...put('sounds', '.pack', makePack(contentDir, sounds), 'pack'), when: 'after', scenes: [], indices: [] });

  // ---- icons and the manifest -------------------------------------------------------------
  const { makeIcon } = require(path.join(here, '../../apps/tools/make_icons.js'));
  const icons = [];
  for (const [size, purpose] of [[192, 'any'], [512, 'any'], [512, 'maskable']]) {
    const f = put(`icon-${size}${purpose === 'maskable' ? '-maskable' : ''}`, '.png', makeIcon(size, purpose === 'maskable'), 'icon');
    icons.push({ src: f.url, sizes: `${size}x${size}`, type: 'image/png', purpose });
  }
  const manifest = put('manifest', '.webmanifest', Buffer.from(JSON.stringify({
    name: 'Sprayfair',
    short_name: 'Sprayfair',
    description: 'Spray, scrape and stencil pictures into being.',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    background_color: '#202830',
    theme_color: '#202830',
    icons,
  }, null, 2)), 'manifest');

  // ---- the page's scripts: every local script the page names, hashed, with its integrity --
  let page = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
  const scripts = {};
  page = page.replace(/<script([^>]*?)\ssrc="([a-z0-9_-]+\.js)"([^>]*)><\/script>/g, (all0, before, src, rest) => {
    let f;
    if (src === 'sprayfair.js') f = glue;
    else {
      const file = path.join(here, src);
      if (!fs.existsSync(file)) fail(`${path.join(here, 'index.html')}: names a script '${src}' that is not in ${here}`);
      f = put(path.basename(src, '.js'), '.js', fs.readFileSync(file), 'script');
    }
    scripts[src] = f.url;
    const integrity = 'sha256-' + Buffer.from(f.sha256, 'hex').toString('base64');
    return `<script${before} src="${f.url}" integrity="${integrity}"${rest}></script>`;
  });
  if (!scripts['app.js'] || !scripts['sprayfair.js']) fail(`${path.join(here, 'index.html')}: the page must name sprayfair.js and app.js`);

  // The build's own name: one hash over every hashed file, so a new build is a new cache.
  const version = sha256(written.map((w) => w.name).sort().join('\n')).slice(0, 12);
  const info = {
    version,
    wasm: wasmFile,
    packs,
    sw: 'sw.js',
  };
  const cached = written.map((w) => w.name).sort();
  if (!page.includes('<!--sf-build-->')) fail(`${path.join(here, 'index.html')}: no <!--sf-build--> place for the build's table`);
  page = page.replace('<!--sf-build-->', `<script type="application/json" id="sf-build">${JSON.stringify(info)}</script>`)
             .replace('<!--sf-links-->', '<script type="text/html" id="sf-links">' +
                      `<link rel="manifest" href="${manifest.url}"><link rel="icon" href="${icons[0].src}">` +
                      `<link rel="apple-touch-icon" href="${icons[0].src}"></script>`);
  fs.writeFileSync(path.join(out, 'index.html'), page);
  written.push({ name: 'index.html', bytes: Buffer.byteLength(page), kind: 'page' });

  // The worker: the build's version and its files, then its code.
  const precache = ['index.html', ...cached.filter((n) => !packs.some((p) => p.when === 'after' && p.url === n))];
  const sw = `'use strict';\nconst SF_VERSION = ${JSON.stringify(version)};\nconst SF_PRECACHE = ${JSON.stringify(precache)};\nconst SF_FILES = ${JSON.stringify(cached)};\n` +
             fs.readFileSync(path.join(here, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(out, 'sw.js'), sw);
  written.push({ name: 'sw.js', bytes: Buffer.byteLength(sw), kind: 'worker' });

  // ---- the compressed twins ------------------------------------------------------------------
  const sizes = [];
  for (const w of written) {
    const file = path.join(out, w.name);
    const bytes = fs.readFileSync(file);
    const { br, gz } = o.twins ? twins(bytes) : { br: bytes, gz: bytes };
    // A twin that saves under 5 % is not worth a second request path (pictures, mostly).
    if (br.length < bytes.length * 0.95) fs.writeFileSync(file + '.br', br);
    if (gz.length < bytes.length * 0.95) fs.writeFileSync(file + '.gz', gz);
    sizes.push({ ...w, br: Math.min(br.length, bytes.length), gz: Math.min(gz.length, bytes.length) });
  }
  const packFiles = Object.fromEntries(packs.map((p) => [p.url, p.name]));
  const report = { version, files: sizes.map((s) => ({ ...s, pack: packFiles[s.name] || undefined })) };
  const sizesFile = out + '-sizes.json';
  fs.writeFileSync(sizesFile, JSON.stringify(report, null, 2));
  const kb = (n) => (n / 1024).toFixed(0) + ' KiB';
  const first = sizes.filter((s) => s.kind !== 'pack' || s.name === bootPack.url).filter((s) => s.kind !== 'icon');
  const sum = (list, k) => list.reduce((a, s) => a + s[k], 0);
  console.log(`dist: ${sizes.length} files in ${out}; brotli: first frame ${kb(sum(first, 'br'))}, all ${kb(sum(sizes, 'br'))}` +
              ` (${packs.length} packs; sizes in ${sizesFile})`);
}

main();
