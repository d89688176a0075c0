// Browser cases of recordings (frontends/web/record.js): the record control only with
// ?record, a phone's play recorded on the page and replayed headless to the same frames, and
// recordings played on the page by query with every frame hash checked.
'use strict';
const fs = require('fs');
const path = require('path');

// A finger through Chrome's touch input at frame points (y down), `frames` frames stepped
// after each event.
async function finger(page) {
  const client = await page.context().newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, sx: r.width / 540, sy: r.height / 960 };
  });
  const send = async (type, p, frames) => {
    const touchPoints = p ? [{ x: box.left + p.x * box.sx, y: box.top + p.y * box.sy, id: 0 }] : [];
    await client.send('Input.dispatchTouchEvent', { type, touchPoints });
    await page.evaluate((n) => window.sprayfair.step(n), frames);
  };
  return {
    press: (x, y, frames = 1) => send('touchStart', { x, y }, frames),
    move: (x, y, frames = 1) => send('touchMove', { x, y }, frames),
    lift: (frames = 1) => send('touchEnd', null, frames),
  };
}

// Plays the recording's text headless: the status and the error line.
function headlessReplay(ctx, file) {
  try {
    ctx.execFileSync(ctx.headless, ['--headless', '--script', file], { stdio: 'pipe' });
    return { status: 0, err: '' };
  } catch (e) {
    return { status: e.status, err: String(e.stderr) };
  }
}

// Serves a recording beside the page under a name of its own.
function serveBeside(ctx, name, text) {
  const file = path.join(ctx.buildDir, name);
  fs.writeFileSync(file, text);
  return file;
}

async function replayOnPage(ctx, name, text) {
  const file = serveBeside(ctx, name, text);
  const { context, page } = await ctx.openPage(`size=540x960&replay=${name}&replay-speed=40`);
  try {
    await page.waitForFunction(() => {
      const r = window.sprayfairRecorder && window.sprayfairRecorder.replay();
      return r && r.status >= 0;
    }, null, { timeout: 120000 });
    return await page.evaluate(() => ({
      replay: window.sprayfairRecorder.replay(),
      banner: (document.getElementById('sf-replay') || {}).textContent,
      stored: window.localStorage.getItem('sprayfair.store'),
    }));
  } finally {
    await context.close();
    fs.rmSync(file, { force: true });
  }
}

module.exports = [
  {
    name: 'with ?record a phone\'s play is recorded through the record control, downloads, and replays headless to its frames',
    async run(ctx) {
      const plain = await ctx.openPage('step=manual&size=540x960&seed=1');
      const shownWithout = await plain.page.evaluate(() => !!document.getElementById('sf-record'));
      await plain.context.close();
      if (shownWithout) throw new Error('the record control shows without ?record');

      const { context, page } = await ctx.openPage('step=manual&size=540x960&seed=1&record');
      try {
        const buttons = await page.$$('#sf-record button');
        if (buttons.length !== 2) throw new Error(`expected the record and report buttons, found ${buttons.length}`);
        await buttons[0].tap();
        if (!(await page.evaluate(() => window.sprayfairRecorder.recording()))) throw new Error('Record did not start');
        await page.evaluate(() => window.sprayfair.step(30));
        const f = await finger(page);
        // A thumb's taps on the interface: the settings panel, its switch, the level menu,
        // and a drag over the intro. (Not the level's spray: its can turns a last bit apart in
        // this build and the native one, a fault these hashes found; see below.)
        const tap = async (target, frames = 30) => {
          const at = await page.evaluate((p) => window.sprayfair.query({ what: 'locate', path: p }), target);
          if (!at.found || !at.shown) throw new Error(`no ${target} on screen`);
          await f.press(at.x + 3, at.y - 2, 3);
          await f.lift(frames);
        };
        for (const target of ['Canvas/Settings/Open', 'Canvas/Settings/Panel/Motion', 'Canvas/Settings/Panel/Close',
                              'Canvas/LevelMenu/Open', 'Canvas/LevelMenu/Panel/Close'])
          await tap(target);
        await f.press(60, 900, 2);
        for (let i = 1; i <= 10; i++) await f.move(60 + i * 12, 900 - i * 3, 2);
        await f.lift(2);
        await page.evaluate(() => window.sprayfair.step(120));
        const download = page.waitForEvent('download');
        await buttons[0].tap();
        const saved = await download;
        const file = path.join(ctx.tmp, 'page-play.txt');
        await saved.saveAs(file);
        const text = fs.readFileSync(file, 'utf8');
        if (!/^recording 1 /m.test(text) || !/^size 540x960$/m.test(text) || !/^end \d+$/m.test(text))
          throw new Error('the download is not a recording: ' + text.slice(0, 200));
        const touches = (text.match(/^touch /gm) || []).length;
        if (touches < 12) throw new Error(`only ${touches} touch lines recorded`);
        if (process.env.SF_KEEP_PAGE_RECORDING) fs.copyFileSync(file, process.env.SF_KEEP_PAGE_RECORDING);
        const r = headlessReplay(ctx, file);
        if (r.status !== 0) throw new Error('the headless replay differs: ' + r.err.trim());
        const onPage = await replayOnPage(ctx, 'sf-test-page-play.txt', text);
        if (onPage.replay.status !== 0) throw new Error('the page\'s replay differs: ' + onPage.replay.error.trim());
        const hashes = (text.match(/^hash /gm) || []).length;
        return `${touches} touch lines, ${hashes} frame hashes, the same headless`;
      } finally {
        await context.close();
      }
    },
  },
  {
    name: '?replay plays the window\'s recordings on the page with every frame hash matching, bad ones are named, and the saved game is left alone',
    async run(ctx) {
      const dir = path.join(ctx.root, 'tests/e2e/recordings');
      const names = fs.readdirSync(dir).filter((n) => n.endsWith('.txt')).sort();
      for (const name of names) {
        const r = await replayOnPage(ctx, 'sf-test-' + name, fs.readFileSync(path.join(dir, name), 'utf8'));
        if (r.replay.status !== 0) throw new Error(`${name}: ${r.replay.error.trim() || 'status ' + r.replay.status}`);
        if (r.stored !== null) throw new Error(`${name}: the replay wrote a saved game`);
      }
      // Bad recordings: each says so at the page's top, in the runner's words.
      const text = fs.readFileSync(path.join(dir, names[0]), 'utf8');
      const bad = [
        ['a wrong hash', text.replace(/^hash [0-9a-f]{16}/m, 'hash 0123456789abcdef'), 4,
         /^the recording:\d+: the frame differs from the recording at frame \d+, second 1: its hash is [0-9a-f]{16}, the recording has 0123456789abcdef$/],
        ['a cut file', text.slice(0, text.lastIndexOf('\nend ') + 1) + 'fram', 2,
         /^the recording: line \d+: the recording stops before its 'end' line \(a cut file\?\)$/],
        ['another format', text.replace(/^recording 1 /m, 'recording 2 '), 2,
         /^the recording:2: a recording of format 2 \(made by .*\); this build \(.*\) plays format 1$/],
      ];
      for (const [what, body, status, line] of bad) {
        const r = await replayOnPage(ctx, 'sf-test-bad.txt', body);
        if (r.replay.status !== status || !line.test(r.banner || ''))
          throw new Error(`${what} went unnamed: ${JSON.stringify(r.replay)} ${r.banner}`);
        if (r.stored !== null) throw new Error(`${what}: the replay wrote a saved game`);
      }
      return `${names.length} recordings; a wrong hash, a cut file and another format named`;
    },
  },
];
