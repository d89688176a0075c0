// The page's side of Sprayfair: a portrait canvas that fills the screen at the device's
// pixel ratio, every finger (and the mouse as finger 0) fed to the game each frame, sound
// through Web Audio once the first touch allows it, vibration for the haptic taps, and a
// pause while the page is hidden. The game itself (logic and every pixel of the frame) runs
// in the WebAssembly module; this file only presents frames and carries input and sound.
//
// URL parameters, for tests and for trying sizes on a desktop browser:
//   ?size=540x960   draw frames of exactly this size (default: the canvas's pixel size)
//   ?step=manual    no animation loop: frames advance only through sprayfair.step(n)
//   ?seed=N         the game's random source (default: from the clock)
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

  // ---- layout: a portrait box as large as fits, letterboxed on a wide screen ------------
  let frameW = 540, frameH = 960;
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let cssW = vw, cssH = vh;
    if (cssW / cssH > kPortrait) cssW = Math.round(cssH * kPortrait);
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
    canvas.width = frameW;
    canvas.height = frameH;
  }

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
  canvas.addEventListener('pointerup', (e) => up(e, 'ended'), { passive: false });
  canvas.addEventListener('pointercancel', (e) => up(e, 'cancelled'), { passive: false });
  // No scrolling, pinch zoom, double-tap zoom or long-press menu while playing.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick', 'contextmenu'])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });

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
  let audio = null;
  const buffers = new Map();   // clip path -> AudioBuffer (or null while decoding / failed)
  function unlockAudio() {
    if (!audio) {
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      audio = new AC();
    }
    if (audio.state === 'suspended' && !document.hidden) audio.resume();
  }
  function clipBuffer(Module, clip) {
    if (buffers.has(clip)) return buffers.get(clip);
    buffers.set(clip, null);
    let bytes;
    try {
      bytes = Module.FS.readFile('/content/' + clip);
    } catch (e) {
      console.warn(`sprayfair: no sound file '${clip}'`);
      return null;
    }
    audio.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
      .then((b) => buffers.set(clip, b))
      .catch(() => console.warn(`sprayfair: cannot decode the sound '${clip}'`));
    return null;
  }
  // The game's voices, as the module starts, pauses and stops them (see WebAudio in
  // apps/web_main.cpp), and the page's own one-shot cues ("once").
  const voices = new Map();  // voice -> { node, gain }
  let allPaused = false;
  function play(Module, clip, loop, volume) {
    if (!audio || audio.state !== 'running') return null;
    const buffer = clipBuffer(Module, clip);
    if (!buffer) return null;
    const node = audio.createBufferSource();
    const gain = audio.createGain();
    node.buffer = buffer;
    node.loop = loop;
    gain.gain.value = allPaused ? 0 : volume;
    node.connect(gain).connect(audio.destination);
    node.start();
    return { node, gain, volume, paused: false };
  }
  function soundEvent(Module, what, voice, clip, loop, volume) {
    const v = voices.get(voice);
    if (what === 'start') {
      if (v) v.node.stop();
      const started = play(Module, clip, loop, volume);
      if (started) voices.set(voice, started); else voices.delete(voice);
    } else if (what === 'once') {
      if (!allPaused) play(Module, clip, false, volume);
    } else if (what === 'stop') {
      if (v) { v.node.stop(); voices.delete(voice); }
    } else if (what === 'pause' || what === 'resume') {
      if (v) { v.paused = what === 'pause'; v.gain.gain.value = v.paused || allPaused ? 0 : v.volume; }
    } else if (what === 'volume') {
      if (v) { v.volume = volume; v.gain.gain.value = v.paused || allPaused ? 0 : volume; }
    } else if (what === 'paused') {
      allPaused = loop;
      for (const x of voices.values()) x.gain.gain.value = x.paused || allPaused ? 0 : x.volume;
    }
  }

  // ---- the game -----------------------------------------------------------------------------
  say('Loading Sprayfair…');
  Sprayfair({
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  }).then((Module) => {
    Module.sfAudio = (what, voice, clip, loop, volume) => soundEvent(Module, what, voice, clip, loop, volume);
    const api = {
      start: Module.cwrap('sf_web_start', 'number', ['number', 'number', 'number']),
      resize: Module.cwrap('sf_web_resize', null, ['number', 'number']),
      touch: Module.cwrap('sf_web_touch', null, ['number', 'number', 'number', 'number', 'number', 'number']),
      touches: Module.cwrap('sf_web_touches', null, ['number']),
      frame: Module.cwrap('sf_web_frame', 'number', ['number']),
      pixels: Module.cwrap('sf_web_pixels', 'number', []),
      query: Module.cwrap('sf_web_query', 'string', ['string']),
      focus: Module.cwrap('sf_web_focus', null, ['number']),
    };
    layout();
    const status = api.start(frameW, frameH, seed);
    if (status !== 0) {
      say('Sprayfair could not start: ' + api.query('{"what":"error"}'));
      return;
    }
    say('');
    let image = null;

    function present() {
      const ptr = api.pixels();
      if (!image || image.width !== frameW || image.height !== frameH) image = ctx.createImageData(frameW, frameH);
      image.data.set(Module.HEAPU8.subarray(ptr, ptr + frameW * frameH * 4));
      ctx.putImageData(image, 0, 0);
    }

    // One frame of the game: this frame's fingers, logic and drawing, then presenting.
    function step(dt) {
      const list = takeTouches();
      for (let i = 0; i < list.length; i++) {
        const t = list[i];
        api.touch(i, kPhase[t.phase], t.x, t.y, t.dx, t.dy);
      }
      api.touches(list.length);
      const t0 = performance.now();
      api.frame(dt);
      const spent = performance.now() - t0;
      present();
      return spent;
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
      if (audio) hidden ? audio.suspend() : audio.resume();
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
      ready: true,
    };

    let last = performance.now();
    function loop(now) {
      if (!hidden) {
        const dt = Math.min(Math.max((now - last) / 1000, 0), 0.1);
        step(dt > 0 ? dt : kFrameSeconds);
      }
      last = now;
      requestAnimationFrame(loop);
    }
    if (manual) step(kFrameSeconds);
    else requestAnimationFrame((now) => { last = now; loop(now); });
  }).catch((e) => {
    say('Sprayfair could not load: ' + (e && e.message ? e.message : e));
    console.error(e);
  });
})();
