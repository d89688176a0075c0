// Recording and replaying plays on the page (the format: docs/runner.md, "Settings and
// recordings"). The module keeps the play since the game last booted; this file adds, only
// when asked for by the address:
//   ?record                 a small control: Record boots the game afresh and starts a
//                           recording, Stop downloads it; Report downloads the play so far
//                           with the frame, for a bug report
//   ?replay=URL             plays the recording at URL instead of the game (the player's saved
//                           game is not touched), at its own pace or &replay-speed=K times it;
//                           the page takes the recording's screen size (&size=WxH)
// app.js hands over its module and its calls (window.SprayfairRecorder) before it starts
// the game; the wrapped calls are all this file changes.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const recordMode = params.has('record');
  const replayUrl = params.get('replay');
  if (!recordMode && !replayUrl) return;

  // ---- replaying ----------------------------------------------------------------------
  let replayText = null;
  let replayError = null;
  if (replayUrl) {
    fetch(replayUrl)
      .then((r) => {
        if (!r.ok) throw new Error(`cannot read the recording '${replayUrl}' (${r.status})`);
        return r.text();
      })
      .then((text) => {
        // Frames are drawn at the recording's screen: a page of another size loads again at it.
        const size = /^size\s+(\d+x\d+)\s*$/m.exec(text);
        if (size && params.get('size') !== size[1]) {
          params.set('size', size[1]);
          location.replace(location.pathname + '?' + params.toString());
          return;
        }
        replayText = text;
      })
      .catch((e) => { replayError = e.message || String(e); });
  }

  function banner(text) {
    let el = document.getElementById('sf-replay');
    if (!el) {
      el = document.createElement('div');
      el.id = 'sf-replay';
      el.setAttribute('role', 'status');
      el.style.cssText = 'position:fixed;left:0;right:0;top:0;padding:4px 8px;background:rgba(0,0,0,0.7);' +
                         'color:#f0f0f0;font:12px sans-serif;text-align:center;pointer-events:none;z-index:20';
      document.body.appendChild(el);
    }
    if (el.textContent !== text) el.textContent = text;
  }

  // ---- recording ----------------------------------------------------------------------
  function stamp() {
    return new Date().toISOString().replace(/[-:]/g, '').replace(/\..*$/, '').replace('T', '-');
  }
  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  }
  function control(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.style.cssText = 'font:13px sans-serif;padding:6px 10px;margin-left:6px;border:0;border-radius:6px;' +
                      'background:rgba(0,0,0,0.65);color:#fff;touch-action:none';
    // The page turns touches' clicks off (no zoom, no menus): the lift is the press.
    b.addEventListener('pointerdown', (e) => e.stopPropagation());
    b.addEventListener('pointerup', (e) => { e.stopPropagation(); action(b); });
    return b;
  }

  window.SprayfairRecorder = function (Module, api) {
    const restart = Module.cwrap('sf_web_record_restart', 'number', ['number']);
    const recording = Module.cwrap('sf_web_recording', 'string', []);
    // A recording may be megabytes: its text goes through the heap, not the stack.
    const replayStartAt = Module.cwrap('sf_web_replay_start', 'number', ['number', 'number', 'number', 'number']);
    const replayStart = (w, h, text, speed) => {
      const at = Module.allocateUTF8(text);
      try { return replayStartAt(w, h, at, speed); } finally { Module._free(at); }
    };
    // The play is kept from the game's first boot, so Report has it all.
    if (recordMode) Module.cwrap('sf_web_keep_play', null, ['number'])(1);
    let recordingNow = false;
    const handle = {
      text: () => recording(),
      start() { recordingNow = true; return restart((Math.random() * 4294967296) >>> 0); },
      stop() { recordingNow = false; const text = recording(); download(`sprayfair-recording-${stamp()}.txt`, new Blob([text], { type: 'text/plain' })); return text; },
      report() {
        const name = `sprayfair-report-${stamp()}`;
        const text = `# A bug report: the play since the game started, and the frame beside it (${name}.png).\n` + recording();
        download(name + '.txt', new Blob([text], { type: 'text/plain' }));
        const canvas = document.getElementById('screen');
        if (canvas && canvas.toBlob) canvas.toBlob((png) => { if (png) download(name + '.png', png); }, 'image/png');
        return text;
      },
      recording: () => recordingNow,
      replay: () => JSON.parse(api.query('{"what":"state"}')).replay || null,
    };
    window.sprayfairRecorder = handle;

    if (replayUrl) {
      // The recording plays in place of the game; until it has arrived no frame runs.
      let started = false;
      const frame = api.frame;
      api.start = () => 0;
      api.frame = (dt) => {
        if (!started) {
          if (replayError) { banner(replayError); return -1; }
          if (replayText === null) return -1;
          // The replay reads the whole game's files as it goes: it starts once every pack is in.
          const build = window.sfLoader && window.sfLoader.build;
          const later = build ? build.packs.filter((p) => p.when === 'after').length : 0;
          if (later && !(window.sprayfair && window.sprayfair.packs().length >= later)) return -1;
          const size = /^(\d+)x(\d+)$/.exec(params.get('size') || '') || [0, 540, 960];
          const speed = Number(params.get('replay-speed')) || 1;
          if (replayStart(Number(size[1]), Number(size[2]), replayText, speed) !== 0) {
            banner('the recording cannot be played');
            replayError = 'the recording cannot be played';
            return -1;
          }
          started = true;
          banner('Replaying ' + replayUrl);
        }
        const count = frame(dt);
        const state = handle.replay();
        if (state && state.status === 0) banner('The replay played to its end');
        else if (state && state.status > 0) banner(state.error.trim());
        return count;
      };
      return;
    }

    // The record control, over the top right of the page.
    const bar = document.createElement('div');
    bar.id = 'sf-record';
    bar.style.cssText = 'position:fixed;top:6px;right:6px;z-index:20;display:flex';
    bar.appendChild(control('\u25cf Record', (b) => {
      if (!recordingNow) {
        handle.start();
        b.textContent = '\u25a0 Stop';
      } else {
        handle.stop();
        b.textContent = '\u25cf Record';
      }
    }));
    bar.appendChild(control('Report', () => handle.report()));
    document.body.appendChild(bar);
  };
})();
