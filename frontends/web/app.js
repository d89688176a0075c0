// The page's side of Sprayfair: a portrait canvas that fills the screen at the device's
// pixel ratio, every finger (and the mouse as finger 0) fed to the game each frame, sound
// through Web Audio once the first touch allows it, vibration for the haptic taps, and a
// pause while the page is hidden. The game itself (logic and every pixel of the frame) runs
// in the WebAssembly module; this file only presents frames and carries input and sound.
// A frame is presented only where it changed: the module lists the rectangles it redrew,
// and each is put from an image that views the module's own frame (no copy in script); a
// frame where nothing changed puts nothing. The loader in index.html fetches the module and
// the boot pack; this file writes the pack into the module's files, starts the game, and
// after the first frame fetches the later packs (a level opened before its pack came waits
// under the loading screen).
//
// URL parameters, for tests and for trying sizes on a desktop browser:
//   ?size=540x960   draw frames of exactly this size (default: the canvas's pixel size)
//   ?step=manual    no animation loop: frames advance only through sprayfair.step(n)
//   ?seed=N         the game's random source (default: from the clock)
//   ?record, ?replay=URL   recording and replaying plays (frontends/web/record.js)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const manual = params.get('step') === 'manual';
  const fixedSize = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
  const seed = params.has('seed') ? Number(params.get('seed')) >>> 0 : (Date.now() >>> 0);
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const ctx = canvas.getContext('2d', { alpha: false });

  const kPhase = { began: 0, moved: 1, stationary: 2, ended: 3, cancelled: 4 };
  const kFrameSeconds = 1 / 60;
  const kPortrait = 9 / 16;

  function say(text) {
    message.textContent = text;
    message.style.display = text ? 'block' : 'none';
  }

  // ---- layout: a portrait box as large as fits, letterboxed on a wide screen (a phone on
  // its side fills it) ---------------------------------------------------------------------
  let frameW = 540, frameH = 960;
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let cssW = vw, cssH = vh;
    // A phone on its side fills the screen: the interface has a landscape layout of its own.
    // A wider window (a desktop's) keeps the portrait box.
    const phoneOnItsSide = vw > vh && vh <= 500;
    if (phoneOnItsSide) cssW = vw;
    else if (cssW / cssH > kPortrait) cssW = Math.round(cssH * kPortrait);
    else if (cssW / cssH < kPortrait * 0.75) cssH = Math.round(cssW / (kPortrait * 0.75));
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    const dpr = window.devicePixelRatio || 1;
    if (fixedSize) {
      frameW = Number(fixedSize[1]);
      frameH = Number(fixedSize[2]);
    } else {
      // The frame is drawn at the canvas's own pixel size, up to the interface's reference size.
      const scale = Math.min(dpr, 1920 / cssH);
      frameW = Math.max(1, Math.round(cssW * scale));
      frameH = Math.max(1, Math.round(cssH * scale));
    }
    // Setting a canvas's size (even to the same) clears it: the next frame is put whole.
    canvas.width = frameW;
    canvas.height = frameH;
    cleared = true;
  }
  let cleared = true;

  // ---- fingers --------------------------------------------------------------------------
  // pointerId -> finger; a finger keeps the lowest free index, so the first touch (or the
  // mouse) is finger 0 as the game expects. Pointer events carry mouse, pen and touch alike,
  // so no input arrives twice.
  const fingers = new Map();
  let nextFrameFingers = [];
  function toScreen(ev) {
    const r = canvas.getBoundingClientRect();
    return {
      x: ((ev.clientX - r.left) / r.width) * frameW,
      y: (1 - (ev.clientY - r.top) / r.height) * frameH,  // origin bottom left, y up
    };
  }
  function freeIndex() {
    const used = new Set([...fingers.values()].map((f) => f.index));
    let i = 0;
    while (used.has(i)) i++;
    return i;
  }
  function down(ev) {
    ev.preventDefault();
    unlockAudio();
    if (fingers.has(ev.pointerId)) return;
    canvas.setPointerCapture && canvas.setPointerCapture(ev.pointerId);
    const p = toScreen(ev);
    fingers.set(ev.pointerId, { index: freeIndex(), x: p.x, y: p.y, lastX: p.x, lastY: p.y, phase: 'began', fresh: true });
  }
  function move(ev) {
    const f = fingers.get(ev.pointerId);
    if (!f) return;
    ev.preventDefault();
    const p = toScreen(ev);
    f.x = p.x;
    f.y = p.y;
  }
  function up(ev, phase) {
    const f = fingers.get(ev.pointerId);
    if (!f) return;
    ev.preventDefault();
    const p = toScreen(ev);
    f.x = p.x;
    f.y = p.y;
    f.phase = phase;
  }
  canvas.addEventListener('pointerdown', down, { passive: false });
  canvas.addEventListener('pointermove', move, { passive: false });
  canvas.addEventListener('pointerup', (e) => { unlockAudio(); up(e, 'ended'); }, { passive: false });
  canvas.addEventListener('pointercancel', (e) => up(e, 'cancelled'), { passive: false });
  // No scrolling, pinch zoom, double-tap zoom or long-press menu while playing.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick', 'contextmenu'])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  // A finger's lift is what lets a page start sound; a key counts on a desktop browser.
  document.addEventListener('touchend', unlockAudio, { passive: true });
  document.addEventListener('keydown', unlockAudio);

  // This frame's records, in finger order; ended fingers are reported once, then dropped.
  function takeTouches() {
    const list = [];
    for (const [id, f] of fingers) {
      let phase = f.phase;
      if (phase !== 'ended' && phase !== 'cancelled')
        phase = f.fresh ? 'began' : (f.x !== f.lastX || f.y !== f.lastY ? 'moved' : 'stationary');
      list.push({ index: f.index, phase, x: f.x, y: f.y, dx: f.fresh ? 0 : f.x - f.lastX, dy: f.fresh ? 0 : f.y - f.lastY });
      f.fresh = false;
      f.lastX = f.x;
      f.lastY = f.y;
      if (phase === 'ended' || phase === 'cancelled') fingers.delete(id);
    }
    list.sort((a, b) => a.index - b.index);
    return list;
  }

  // ---- sound ------------------------------------------------------------------------------
  // A browser lets a page start sound only from a user activation, and for a finger that is
  // the lift (pointerup, touchend), not the press: so both try. Voices the game starts before
  // the sound is allowed, or before their clip is decoded, are kept and start as soon as they
  // can, so the spray's hiss held from the first touch is heard.
  let audio = null;
  let master = null;  // every voice goes through it: a gain and a limiter, so loud moments bend
  let module = null;
  let soundsHere = true;  // false until the sounds' pack has been written
  const buffers = new Map();   // clip path -> AudioBuffer (or null while decoding / failed)
  function unlockAudio() {
    if (!audio) {
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      audio = new AC();
      // As the game's own mixdown: a little headroom, then a fast, hard compressor in place
      // of clipping when many cues sound at once.
      const limiter = audio.createDynamicsCompressor();
      limiter.threshold.value = -6;
      limiter.knee.value = 3;
      limiter.ratio.value = 12;
      limiter.attack.value = 0.003;
      limiter.release.value = 0.1;
      master = audio.createGain();
      master.gain.value = 0.9;
      master.connect(limiter).connect(audio.destination);
      audio.addEventListener('statechange', wakeVoices);
      decodeAllSounds();
    }
    if (audio.state === 'suspended' && !document.hidden) audio.resume().catch(() => {});
  }
  // Every sound the content has is decoded once sound exists, so a cue is ready when played.
  function decodeAllSounds() {
    if (!module || !audio) return;
    let names = [];
    if (!soundsHere) return;
    try { names = module.FS.readdir('/content/sounds'); } catch (e) { return; }
    for (const name of names) if (name !== '.' && name !== '..') clipBuffer('sounds/' + name);
  }
  function clipBuffer(clip) {
    if (buffers.has(clip)) return buffers.get(clip);
    let bytes;
    try {
      bytes = module.FS.readFile('/content/' + clip);
    } catch (e) {
      // The sounds' pack comes after the first frame: until then a clip is only not here yet.
      if (soundsHere) { buffers.set(clip, null); console.warn(`sprayfair: no sound file '${clip}'`); }
      return null;
    }
    buffers.set(clip, null);
    audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
      .then((b) => { buffers.set(clip, b); wakeVoices(); })
      .catch(() => console.warn(`sprayfair: cannot decode the sound '${clip}'`));
    return null;
  }
  // The game's voices, as the module starts, pauses and stops them (see WebAudio in
  // apps/web_main.cpp), and the page's own one-shot cues ("once").
  const voices = new Map();  // voice -> { clip, loop, volume, paused, node, gain }
  let allPaused = false;
  function level(v) { return v.paused || allPaused ? 0 : v.volume; }
  function sound(v) {
    if (v.node || !audio || audio.state !== 'running') return;
    const buffer = clipBuffer(v.clip);
    if (!buffer) return;
    v.node = audio.createBufferSource();
    v.gain = audio.createGain();
    v.node.buffer = buffer;
    v.node.loop = v.loop;
    v.gain.gain.value = level(v);
    v.node.connect(v.gain).connect(master);
    v.node.start();
  }
  // A one-shot voice that has ended is forgotten; a waiting one starts now if it can.
  function wakeVoices() {
    for (const v of voices.values()) sound(v);
  }
  function silence(v) {
    if (v.node) { try { v.node.stop(); } catch (e) { /* never started */ } }
  }
  function soundEvent(what, voice, clip, loop, volume) {
    const v = voices.get(voice);
    if (what === 'start') {
      if (v) silence(v);
      const fresh = { clip, loop, volume, paused: false, node: null, gain: null };
      voices.set(voice, fresh);
      if (audio) clipBuffer(clip);
      sound(fresh);
      // A one-shot that cannot sound now would be late later: only loops wait.
      if (!fresh.node && !loop) voices.delete(voice);
      else if (fresh.node && !loop) fresh.node.onended = () => { if (voices.get(voice) === fresh) voices.delete(voice); };
    } else if (what === 'once') {
      if (!allPaused && audio && audio.state === 'running') {
        const cue = { clip, loop: false, volume, paused: false, node: null, gain: null };
        sound(cue);
      }
    } else if (what === 'stop') {
      if (v) { silence(v); voices.delete(voice); }
    } else if (what === 'pause' || what === 'resume') {
      if (v) { v.paused = what === 'pause'; if (v.gain) v.gain.gain.value = level(v); }
    } else if (what === 'volume') {
      if (v) { v.volume = volume; if (v.gain) v.gain.gain.value = level(v); }
    } else if (what === 'paused') {
      allPaused = loop;
      for (const x of voices.values()) if (x.gain) x.gain.gain.value = level(x);
    }
  }
  // For tests: whether sound runs and which voices are sounding.
  function audioState() {
    return {
      state: audio ? audio.state : 'none',
      voices: [...voices.values()].map((v) => ({ clip: v.clip, loop: v.loop, sounding: !!v.node })),
    };
  }

  // ---- the content ---------------------------------------------------------------------------
  // The page's loader (in index.html) fetches the module and the content's packs; a pack's
  // files are written under /content before the game reads them. A pack is "SFPK", a
  // little-endian u32 header length, a JSON header listing [path, offset, length] for each
  // file, then the files' bytes (frontends/web/dist.js makes them).
  const loader = window.sfLoader;
  const madeFolders = new WeakMap();  // FS -> the folders made in it
  function unpack(FS, bytes, name) {
    if (!madeFolders.has(FS)) madeFolders.set(FS, new Set());
    const made = madeFolders.get(FS);
    const ok = bytes.length >= 8 && String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) === 'SFPK';
    const length = ok ? new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(4, true) : 0;
    if (!ok || 8 + length > bytes.length) throw new Error(`${name}: not a content pack`);
    const header = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + length)));
    const base = 8 + length;
    for (const [file, offset, size] of header.files) {
      if (typeof file !== 'string' || file.split('/').some((p) => p === '' || p === '.' || p === '..') ||
          !(offset >= 0 && size >= 0 && base + offset + size <= bytes.length))
        throw new Error(`${name}: a damaged entry for '${file}'`);
      let dir = '/content';
      const parts = file.split('/');
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        // Each folder is made once (a failed mkdir throws, which costs a slow phone dearly).
        if (made.has(dir)) continue;
        try { FS.mkdir(dir); } catch (e) { /* already there */ }
        made.add(dir);
      }
      // The file keeps its part of the pack rather than a copy (the pack is read once only).
      FS.writeFile('/content/' + file, bytes.subarray(base + offset, base + offset + size), { canOwn: true });
    }
  }

  // ---- the game -----------------------------------------------------------------------------
  function failed(e) {
    if (e && e.constructor && e.constructor.name === 'LoadError') loader.fail(e.message, start);
    else {
      console.error(e);
      loader.fail('Sprayfair could not start: ' + (e && e.message ? e.message : e), () => location.reload());
    }
  }
  // The module is made ready as soon as it has come, while the content may still be on its
  // way; a Retry after the content failed keeps it.
  let made = null;
  function start() {
    // The module's script did not load: the loader says so already, and its Retry reads the page again.
    if (typeof Sprayfair !== 'function') return;
    const files = loader.boot();
    if (!made) {
      made = files.module.then((compiled) => new Promise((resolve, reject) => {
        Sprayfair({
          // The loader compiled the module as it arrived; it is only instantiated here.
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), reject);
            return {};
          },
          print: (t) => console.log(t),
          printErr: (t) => console.warn(t),
        }).then((Module) => { loader.mark('module ready'); resolve(Module); }, reject);
      }));
      made.catch(() => { made = null; });
    }
    Promise.all([made, files.content])
      .then(([Module, [pack, early]]) => play(Module, pack, early))
      .catch(failed);
  }

  // The game in the page, once the module is there and the boot pack written (with the
  // later packs a saved game boots with, `early`).
  function play(Module, bootPack, early) {
    Module.FS.mkdir('/content');
    unpack(Module.FS, bootPack, 'the boot pack');
    for (const e of early) unpack(Module.FS, e.bytes, e.pack.url);
    module = Module;
    Module.sfAudio = soundEvent;
    const api = {
      start: Module.cwrap('sf_web_start', 'number', ['number', 'number', 'number', 'number']),
      resize: Module.cwrap('sf_web_resize', null, ['number', 'number']),
      touch: Module.cwrap('sf_web_touch', null, ['number', 'number', 'number', 'number', 'number', 'number']),
      touches: Module.cwrap('sf_web_touches', null, ['number']),
      frame: Module.cwrap('sf_web_frame', 'number', ['number']),
      pixels: Module.cwrap('sf_web_pixels', 'number', []),
      damage: Module.cwrap('sf_web_damage', 'number', []),
      query: Module.cwrap('sf_web_query', 'string', ['string']),
      focus: Module.cwrap('sf_web_focus', null, ['number']),
      hold: Module.cwrap('sf_web_hold', null, ['string']),
      arrived: Module.cwrap('sf_web_arrived', null, ['string']),
      waiting: Module.cwrap('sf_web_waiting', 'number', []),
      refresh: Module.cwrap('sf_web_refresh', null, ['string']),
    };
    // The later packs: the looks, every level past the first few, and the sounds. A level's
    // scene is held until its pack and the packs it needs (the looks) are written; they come
    // one after another from the first frame on. The packs of a level the player opens before
    // they came are fetched at once, beside the one on its way. A pack that brings the
    // pictures the boot pack held stand-ins for has the game read them again.
    const arrived = early.map((e) => e.pack.name);
    const later = loader.build.packs.filter((p) => p.when === 'after' && !arrived.includes(p.name));
    soundsHere = !later.some((p) => p.name === 'sounds');
    const released = new Set();  // packs whose scenes the game may open
    const ready = (p) => arrived.includes(p.name) && (p.needs || []).every((n) => arrived.includes(n));
    for (const p of later) for (const scene of p.scenes) api.hold(scene);
    const inFlight = new Set();   // names of the packs on their way
    const failures = new Map();   // pack name -> the error of its last try
    let retryTimer = 0, retryDelay = 5000;
    // The packs the level at build index `w` still waits for: its own and those it needs.
    const waitedPacks = (w) => {
      const own = loader.build.packs.find((p) => p.indices.includes(w));
      if (!own) return [];
      return [own.name, ...(own.needs || [])].filter((n) => !arrived.includes(n))
        .map((n) => loader.build.packs.find((p) => p.name === n));
    };
    // The next pack of the road when nothing is on its way; `urgent`: `wanted` at once.
    function nextPack(urgent, wanted) {
      if (!later.length || (inFlight.size && !urgent)) return;
      const i = urgent ? later.indexOf(wanted) : 0;
      if (i < 0) return;
      const p = later.splice(i, 1)[0];
      inFlight.add(p.name);
      loader.pack(p, true).then((bytes) => {
        unpack(Module.FS, bytes, p.url);
        if (p.files) api.refresh(JSON.stringify(p.files));
        arrived.push(p.name);
        for (const q of loader.build.packs)
          if (q.scenes.length && !released.has(q.name) && ready(q)) {
            released.add(q.name);
            for (const scene of q.scenes) api.arrived(scene);
          }
        if (p.name === 'sounds') {
          soundsHere = true;
          decodeAllSounds();
          wakeVoices();
        }
        inFlight.delete(p.name);
        failures.delete(p.name);
        retryDelay = 5000;
        nextPack();
      }, (e) => {
        // Tried again in a while on its own (5 s, then longer up to a minute, so a phone
        // without a network is not kept busy); at once by Retry when the player waits for it.
        later.unshift(p);
        inFlight.delete(p.name);
        failures.set(p.name, e);
        clearTimeout(retryTimer);
        retryTimer = setTimeout(() => nextPack(), retryDelay);
        retryDelay = Math.min(retryDelay * 2, 60000);
      });
    }
    // While the player waits for a level's pack the loading screen is up over the game.
    let waitingFor = -1, trackedPacks = '';
    function watchWaiting() {
      const w = api.waiting();
      if (w < 0) {
        if (waitingFor >= 0) loader.hide();
        waitingFor = -1;
        trackedPacks = '';
        return;
      }
      const waited = waitedPacks(w);
      if (waitingFor !== w) {
        waitingFor = w;
        loader.show('Loading the level…');
      }
      // Every pack the level still waits for is fetched at once; the bar follows them.
      const names = waited.map((p) => p.name).join();
      if (names !== trackedPacks) {
        trackedPacks = names;
        loader.track(waited);
      }
      const fetchWaited = () => {
        for (const p of waited) if (later.includes(p) && !inFlight.has(p.name) && !failures.has(p.name)) nextPack(true, p);
      };
      fetchWaited();
      const failed = waited.find((p) => failures.has(p.name) && !inFlight.has(p.name));
      if (failed && !loader.failing()) {
        loader.fail(failures.get(failed.name).message, () => {
          for (const p of waited) failures.delete(p.name);
          loader.show('Loading the level…');
          fetchWaited();
        });
      }
    }

    // ?record and ?replay=URL (frontends/web/record.js) wrap the calls they need.
    if (window.SprayfairRecorder) window.SprayfairRecorder(Module, api);
    layout();
    const reduce = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    const status = api.start(frameW, frameH, seed, reduce);
    loader.mark('game started');
    if (status !== 0) {
      loader.fail('Sprayfair could not start: ' + api.query('{"what":"error"}'), () => location.reload());
      return;
    }
    say('');
    // The module's frame seen as an image in place; made again when the frame moves or
    // the module's memory grows (which leaves the old view empty).
    let image = null;
    function frameImage() {
      const ptr = api.pixels();
      const buffer = Module.HEAPU8.buffer;
      if (!image || image.width !== frameW || image.height !== frameH || image.data.buffer !== buffer ||
          image.data.byteOffset !== ptr || image.data.byteLength === 0)
        image = new ImageData(new Uint8ClampedArray(buffer, ptr, frameW * frameH * 4), frameW, frameH);
      return image;
    }
    canvas.addEventListener('contextrestored', () => { cleared = true; });

    // Puts the rectangles the module redrew (`count` of them); the whole frame after the
    // canvas was cleared. Answers the pixels put.
    function present(count) {
      if (count < 0 || (count === 0 && !cleared)) return 0;
      const img = frameImage();
      if (cleared) {
        cleared = false;
        ctx.putImageData(img, 0, 0);
        return frameW * frameH;
      }
      const at = api.damage() >> 2;
      const rects = Module.HEAP32;
      let pixels = 0;
      for (let i = 0; i < count; i++) {
        const x0 = rects[at + 4 * i], y0 = rects[at + 4 * i + 1];
        const w = rects[at + 4 * i + 2] - x0, h = rects[at + 4 * i + 3] - y0;
        if (w <= 0 || h <= 0) continue;
        ctx.putImageData(img, 0, 0, x0, y0, w, h);
        pixels += w * h;
      }
      return pixels;
    }

    // What each frame cost, kept only while a test records (sprayfair.record).
    let record = null;

    // One frame of the game: this frame's fingers, logic and drawing, then presenting.
    function step(dt, now) {
      const list = takeTouches();
      for (let i = 0; i < list.length; i++) {
        const t = list[i];
        api.touch(i, kPhase[t.phase], t.x, t.y, t.dx, t.dy);
      }
      api.touches(list.length);
      const t0 = performance.now();
      const count = api.frame(dt);
      const t1 = performance.now();
      const pixels = present(count);
      if (record) record.push({ at: now === undefined ? t0 : now, wasm: t1 - t0, present: performance.now() - t1, rects: Math.max(count, 0), pixels });
      watchWaiting();
      return t1 - t0;
    }

    window.addEventListener('resize', () => {
      if (fixedSize) return;
      layout();
      api.resize(frameW, frameH);
    });

    let hidden = document.hidden;
    document.addEventListener('visibilitychange', () => {
      hidden = document.hidden;
      api.focus(hidden ? 0 : 1);
      if (audio) (hidden ? audio.suspend() : audio.resume()).catch(() => {});
      if (!hidden && !manual) last = performance.now();
    });

    // Hooks for tests (and the curious): advance frames by hand, ask the game for state
    // (the same JSON as the headless runner's dump), find where an object is on screen.
    window.sprayfair = {
      step(n = 1, dt = kFrameSeconds) {
        const times = [];
        for (let i = 0; i < n; i++) times.push(step(dt));
        return times;
      },
      query: (q) => JSON.parse(api.query(JSON.stringify(q))),
      frameSize: () => ({ width: frameW, height: frameH }),
      audio: audioState,
      // With ?step=manual: runs the animation loop from now on (true) or stops it again.
      loop(on) {
        if (on && !looping) run();
        if (!on) looping = false;
      },
      // How many pixels of the canvas differ from the module's frame (0: the page shows
      // exactly what the game drew).
      shownDiffers() {
        const img = frameImage();
        const shown = ctx.getImageData(0, 0, frameW, frameH).data;
        let differ = 0;
        for (let i = 0; i < shown.length; i += 4)
          if (shown[i] !== img.data[i] || shown[i + 1] !== img.data[i + 1] || shown[i + 2] !== img.data[i + 2]) differ++;
        return differ;
      },
      // Starts keeping each frame's costs; `recorded()` stops and answers them: for each frame
      // its callback's time stamp `at`, the module's `wasm` ms, the `present` ms, and the
      // `rects` and `pixels` put.
      record() { record = []; },
      recorded() { const r = record || []; record = null; return r; },
      // The later packs written so far, by name, and the time (Date.now) of the first frame.
      packs: () => arrived.slice(),
      // The build index of the level waiting for its pack, else -1.
      waiting: () => api.waiting(),
      firstFrameAt: 0,
      ready: true,
    };

    let last = performance.now();
    let looping = false, generation = 0;
    // The animation loop; a loop stopped and started again before its next callback does
    // not run twice.
    function run() {
      looping = true;
      const mine = ++generation;
      const loop = (now) => {
        if (!looping || mine !== generation) return;
        if (!hidden) {
          const dt = Math.min(Math.max((now - last) / 1000, 0), 0.1);
          step(dt > 0 ? dt : kFrameSeconds, now);
        }
        last = now;
        requestAnimationFrame(loop);
      };
      requestAnimationFrame((now) => { last = now; loop(now); });
    }
    // The first frame is put at once, so the loading screen gives way to the game itself.
    step(kFrameSeconds);
    if (!manual) run();
    window.sprayfair.firstFrameAt = Date.now();
    loader.mark('first frame');
    loader.started();
    // A saved game at a level whose pack has not come keeps the loading screen up for it.
    if (api.waiting() < 0) loader.hide();
    nextPack();
  }

  start();
})();
