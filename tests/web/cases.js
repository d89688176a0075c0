// The browser cases run by run.js, each against a fresh page (and fresh local storage).
'use strict';
const fs = require('fs');
const path = require('path');

// Frames are stepped by hand (?step=manual) at a fixed size and seed, so a page's frame is
// the same moment as a headless run's.
const kQuery = 'step=manual&size=540x960&seed=1';

// The headless game's frame after `frames` frames from boot, as a PNG file.
function headlessShot(ctx, frames, name) {
  const out = path.join(ctx.tmp, name + '.png');
  const script = path.join(ctx.tmp, name + '.txt');
  fs.writeFileSync(script, `frames ${frames}\nshot ${out}\n`);
  ctx.execFileSync(ctx.headless, ['--headless', '--seed', '1', '--size', '540x960', '--store',
                                  path.join(ctx.tmp, name + '-store'), '--script', script], { stdio: 'pipe' });
  return out;
}

// Finger 0 through Chrome's touch input at a frame point (frame pixels, y down), one frame
// stepped after each event, as a phone would deliver them.
// One CDP session per page: touch state lives in the session.
const sessions = new WeakMap();
async function touch(page, type, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, sx: r.width / 540, sy: r.height / 960 };
  });
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const client = sessions.get(page);
  const points = type === 'touchEnd' ? [] : [{ x: box.left + x * box.sx, y: box.top + y * box.sy, id: 0 }];
  await client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  await page.evaluate(() => window.sprayfair.step(1));
}

// The fingers on the glass through Chrome's touch input: every call sends the whole set of
// fingers down (CDP wants them all), positions in frame pixels with y down, then steps
// `frames` frames so the page samples them as a phone's frames would.
async function fingers(page) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const client = sessions.get(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const size = window.sprayfair.frameSize();
    return { left: r.left, top: r.top, sx: r.width / size.width, sy: r.height / size.height, size };
  });
  const down = new Map();  // id -> {x, y}
  const send = async (type, frames) => {
    const touchPoints = [...down].map(([id, p]) => ({ x: box.left + p.x * box.sx, y: box.top + p.y * box.sy, id }));
    await client.send('Input.dispatchTouchEvent', { type, touchPoints });
    if (frames > 0) await page.evaluate((n) => window.sprayfair.step(n), frames);
  };
  return {
    size: box.size,  // the frame's
    client,
    async press(x, y, frames = 1, id = 0) { down.set(id, { x, y }); await send('touchStart', frames); },
    async move(x, y, frames = 1, id = 0) { down.set(id, { x, y }); await send('touchMove', frames); },
    async lift(frames = 1, id = 0) {
      down.delete(id);
      await send('touchEnd', frames);
    },
    async tap(x, y, frames = 1) { await this.press(x, y, 1); await this.lift(frames); },
  };
}

// Frame pixels (y down) of a point on the sheet's plane, as the levels' camera at (0, 0, -10)
// with 60 degrees sees it on a frame of `size` (the runner's 540 x 960 unless given): where
// the road test's player touches.
function onSheet(wx, wy, size = { width: 540, height: 960 }) {
  const w = size.width, h = size.height;
  const halfH = 10 * Math.tan((30 * Math.PI) / 180), halfW = (halfH * w) / h;
  return { x: Math.round(((wx / halfW + 1) * w) / 2), y: h - Math.round(((wy / halfH + 1) * h) / 2) };
}

const ask = (page, q) => page.evaluate((question) => window.sprayfair.query(question), q);
const step = (page, n) => page.evaluate((count) => window.sprayfair.step(count), n);
const dumpOf = (page, paths) => ask(page, { what: 'dump', paths });

// Steps `chunk` frames at a time until `done(dump of paths)` holds; false after `seconds`
// of game time. No finger moves while it waits, so its frames are 1/30 s (a phone's slow
// frame) to spend half the frames on it.
async function stepUntil(page, paths, done, seconds, chunk = 6) {
  const dt = 1 / 30;
  for (let frames = 0; frames <= seconds / dt; frames += chunk) {
    if (done(await dumpOf(page, paths))) return true;
    await page.evaluate(([n, t]) => window.sprayfair.step(n, t), [chunk, dt]);
  }
  return done(await dumpOf(page, paths));
}

// Taps a button of the interface where the renderer laid it out, once it is shown.
async function tapButton(page, finger, path) {
  const at = await ask(page, { what: 'locate', path });
  if (!at.found || !at.shown) throw new Error(`no ${path} on screen: ${JSON.stringify(at)}`);
  await finger.tap(at.x, at.y, 2);
}

// The steps of a level as its recipe names them, read off the content the build packs.
function recipeSteps(root, level) {
  const read = (p) => JSON.parse(fs.readFileSync(path.join(root, 'content', p), 'utf8'));
  const scene = read(`scenes/${level}.json`);
  const painting = scene.objects.find((o) => o.name === 'Painting');
  const manager = painting.components.find((c) => c.type === 'PaperManager');
  const recipe = read(manager.fields.levelObjects.paperTable);
  return recipe.fields.toolTables.map((t) => {
    const table = read(t);
    const layer = Object.values(table.fields)[0];
    return { type: table.type, ratio: !!layer.useRatio, clearsSymbols: !!layer.removeAllSymbol };
  });
}

const kToolOf = { HandTable: 'Hand', ScrapperTable: 'Scrapper', NewsPaperTable: 'NewsPaper', BowlTable: 'Bowl' };

// Where the spray's paint lands, seen from the finger's point on the sheet (as the road's
// player reads it, tests/e2e/road_plan.h): the can is held beside the finger, so the drag's
// offset is followed along the nozzle's jet to the sheet.
function sprayOffset(root, level) {
  const scene = JSON.parse(fs.readFileSync(path.join(root, 'content', `scenes/${level}.json`), 'utf8'));
  const find = (list, names) => {
    let found = null;
    for (const name of names) {
      found = list.find((o) => o.name === name);
      list = (found && found.children) || [];
    }
    return found;
  };
  const can = find(scene.objects, ['Tools', 'Spray']);
  const nozzle = find(scene.objects, ['Tools', 'Spray', 'Nozzle']);
  const offset = can.components.find((c) => c.type === 'Spray').fields.offset;
  const turn = nozzle.rotation || [0, 0, 0];
  const pitch = (turn[0] * Math.PI) / 180, yaw = (turn[1] * Math.PI) / 180;
  const dx = Math.cos(pitch) * Math.sin(yaw), dy = -Math.sin(pitch), dz = Math.cos(pitch) * Math.cos(yaw);
  const reach = -offset[2] / dz;
  return { x: offset[0] + dx * reach, y: offset[1] + dy * reach };
}

const kAccept = 'Canvas/Bid/Panel/Remaining/Accept';
const currentStep = (d) => d.objects.Sheet.components.Paper.currentStep;

// One row of spraying: the finger goes down at the sheet's left edge, sweeps to its right
// edge over 16 frames (the road's pace; a move every two frames, as each touch event costs
// the browser a frame of its own) and lifts. `onFirstFrame` runs once the spray is under way.
async function sprayRow(finger, y, onFirstFrame, spot = { x: 0, y: 0 }) {
  const a = onSheet(-1.9 - spot.x, y - spot.y, finger.size), b = onSheet(1.9 - spot.x, y - spot.y, finger.size);
  await finger.press(a.x, a.y, 2);
  if (onFirstFrame) await onFirstFrame();
  for (let i = 1; i <= 8; i++) await finger.move(a.x + ((b.x - a.x) * i) / 8, a.y, 2);
  await finger.lift(1);
}

// Plays step `k` of a level the way its kind ends, as the road test's player does: a spray
// covers the sheet row by row, pass after pass, until the sheet takes the step (it tests a
// spray step every 1.5 s); a flat tool or the bowl is flicked its way; a stencil is waited
// for. A step has ended when the sheet opened the next one, the last one when the bidding
// screen's accept button is up. True when it ended.
async function playStep(page, finger, steps, k, onFirstSpray, spot) {
  const s = steps[k];
  const last = k + 1 === steps.length;
  const ended = last ? (d) => d.objects[kAccept] && d.objects[kAccept].activeInHierarchy : (d) => currentStep(d) > k;
  const paths = ['Sheet', kAccept];
  if (s.type === 'SprayTable') {
    for (let pass = 0; pass < 3; pass++) {
      for (let y = 1.8; y > -1.9; y -= 0.45) await sprayRow(finger, y, pass === 0 && y === 1.8 ? onFirstSpray : null, spot);
      if (await stepUntil(page, paths, ended, last ? 5 : 2)) return true;
    }
    return false;
  }
  if (s.type === 'StencilTable') return stepUntil(page, paths, ended, 5);
  const tool = kToolOf[s.type];
  const drags = (await dumpOf(page, ['Tools/' + tool])).objects['Tools/' + tool].components;
  const dir = (drags.BowlDrag || drags.PaperDrag).lockDirection.directionEnum;
  const u = finger.size.height / 960;  // the flick's length in the runner's pixels
  const dx = (dir === 'right' ? 120 : dir === 'left' ? -120 : 0) * u;
  const dy = (dir === 'up' ? -120 : dir === 'down' ? 120 : 0) * u;  // page y runs down
  const cx = finger.size.width / 2, cy = finger.size.height / 2;
  // A flat tool takes touches once it has come into view (a short entrance).
  await step(page, 24);
  await finger.press(cx, cy, 2);
  await finger.move(cx + dx, cy + dy, 1);
  await finger.lift(1);
  return stepUntil(page, paths, ended, last ? 6 : 3);
}

// A phone as the game ships to it: 390 x 844 CSS pixels at three device pixels each; the
// page draws 887 x 1920 (its frame's height capped at the interface's reference 1920).
const kPhone3 = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
// Seconds the probe runs the page's animation loop for each measurement.
const kProbeSeconds = Number(process.env.SF_PROBE_SECONDS || 1.5);

// Runs the page's own animation loop for `seconds` while `drive(endTime)` moves fingers
// (or nothing); answers each frame's record (see sprayfair.record in frontends/web/app.js).
async function realTime(page, seconds, drive) {
  await page.evaluate(() => { window.sprayfair.record(); window.sprayfair.loop(true); });
  const end = Date.now() + seconds * 1000;
  if (drive) await drive(end);
  else await page.waitForTimeout(seconds * 1000);
  return page.evaluate(() => { window.sprayfair.loop(false); return window.sprayfair.recorded(); });
}

function quantile(values, q) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))] : NaN;
}

// Figures of runs of recorded frames: the runs' median rate (and the slowest and fastest),
// the gaps between animation callbacks and the frame's costs over all runs.
function figures(runs) {
  const rates = runs.filter((r) => r.length > 1).map((r) => ((r.length - 1) * 1000) / (r[r.length - 1].at - r[0].at));
  const gaps = [];
  for (const r of runs) for (let i = 1; i < r.length; i++) gaps.push(r[i].at - r[i - 1].at);
  const all = runs.flat();
  return {
    fps: quantile(rates, 0.5), fpsLow: Math.min(...rates), fpsHigh: Math.max(...rates),
    gap: quantile(gaps, 0.5), gap99: quantile(gaps, 0.99),
    wasm: quantile(all.map((x) => x.wasm), 0.5), wasm99: quantile(all.map((x) => x.wasm), 0.99),
    put: quantile(all.map((x) => x.present), 0.5),
    callback: quantile(all.map((x) => x.wasm + x.present), 0.5),
    pixels: quantile(all.map((x) => x.pixels), 0.5),
  };
}

module.exports = [
  {
    name: 'the page loads without console errors and its first frame is the headless frame',
    async run(ctx) {
      const { context, page } = await ctx.openPage(kQuery);
      try {
        const golden = headlessShot(ctx, 1, 'first');
        const r = await ctx.sameAsPng(page, golden);
        if (!r.same) throw new Error('first frame differs from the headless frame: ' + r.why);
        return '540x960, same pixels';
      } finally {
        await context.close();
      }
    },
  },
  {
    name: 'a tap on the start button by touch starts the level, and the saved game is in local storage',
    async run(ctx) {
      const { context, page } = await ctx.openPage(kQuery);
      try {
        await page.evaluate(() => window.sprayfair.step(2));
        const start = await page.evaluate(() => window.sprayfair.query({ what: 'locate', path: 'Canvas/Intro/Start' }));
        if (!start.found || !start.shown) throw new Error('no start button on screen: ' + JSON.stringify(start));
        await touch(page, 'touchStart', start.x, start.y);
        await touch(page, 'touchEnd', start.x, start.y);
        await page.evaluate(() => window.sprayfair.step(30));
        const after = await page.evaluate(() => window.sprayfair.query({ what: 'locate', path: 'Canvas/Intro/Start' }));
        if (after.shown) throw new Error('the start button is still shown after the tap');
        const saved = await page.evaluate(() => window.localStorage.getItem('sprayfair.store') || '');
        if (!saved.includes('LevelId')) throw new Error('no saved game in local storage');
        // A reload resumes from the same saved game.
        await page.reload();
        await page.waitForFunction(() => window.sprayfair && window.sprayfair.ready);
        const state = await page.evaluate(() => window.sprayfair.query({ what: 'state' }));
        if (state.store.LevelId === undefined) throw new Error('the reloaded page lost the saved game');
        return `level ${state.scene.name} after reload`;
      } finally {
        await context.close();
      }
    },
  },
  {
    name: 'on a letterboxed window a tap lands where it is aimed, a second finger leaves the first alone, nothing scrolls',
    async run(ctx) {
      // A landscape window with touch: the portrait canvas sits in the middle, bars either side.
      const desktop = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, hasTouch: true, isMobile: false };
      const { context, page } = await ctx.openPage('step=manual&seed=1', undefined, desktop);
      try {
        await step(page, 2);
        const box = await page.evaluate(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return { left: r.left, width: r.width, height: r.height };
        });
        if (!(box.left > 100) || Math.abs(box.width / box.height - 9 / 16) > 0.01)
          throw new Error('the canvas is not letterboxed: ' + JSON.stringify(box));
        const finger = await fingers(page);
        const start = await ask(page, { what: 'locate', path: 'Canvas/Intro/Start' });
        if (!start.found || !start.shown) throw new Error('no start button on screen');
        // Finger 0 goes down on the button; a second finger touches and lifts in a corner;
        // then finger 0 lifts: still a tap on the button.
        await finger.press(start.x, start.y, 1, 0);
        await finger.press(20, 20, 1, 1);
        await finger.move(60, 300, 1, 1);
        await finger.lift(1, 1);
        await finger.lift(3, 0);
        const after = await ask(page, { what: 'locate', path: 'Canvas/Intro/Start' });
        if (after.shown) throw new Error('the tap on the start button was lost');
        const still = await page.evaluate(() => ({ x: window.scrollX, y: window.scrollY, zoom: window.visualViewport ? window.visualViewport.scale : 1 }));
        if (still.x !== 0 || still.y !== 0 || still.zoom !== 1) throw new Error('the page moved: ' + JSON.stringify(still));
        return `canvas ${Math.round(box.width)}x${Math.round(box.height)} at x ${Math.round(box.left)}`;
      } finally {
        await context.close();
      }
    },
  },
  {
    name: 'a finger plays the first level to its win, and a reload resumes at the next level with the saved coins',
    async run(ctx) {
      const { context, page } = await ctx.openPage(kQuery);
      try {
        const steps = recipeSteps(ctx.root, 'Level1');
        await step(page, 2);
        const finger = await fingers(page);
        const first = await ask(page, { what: 'state' });
        if (first.scene.name !== 'Level1') throw new Error('a fresh game opened ' + first.scene.name);
        const coinsBefore = first.store.Coin || 0;
        await page.waitForFunction(() => window.sprayfair.packs().includes('sounds'), null, { timeout: 30000 });
        await tapButton(page, finger, 'Canvas/Intro/Start');
        if (!(await page.evaluate(() => window.sprayfair.audio().state === 'running')))
          throw new Error('no sound after the first tap: ' + JSON.stringify(await page.evaluate(() => window.sprayfair.audio())));
        for (let k = 0; k < steps.length; k++) {
          const sprayed = await playStep(page, finger, steps, k, async () => {
            // The spray's hiss sounds from the first touch that sprays, once the sounds' pack
            // (fetched after the first frame, waited for above) is decoded: a moment at most.
            const hissing = (sound) => sound.voices.some((v) => v.loop && v.sounding);
            let sound = await page.evaluate(() => window.sprayfair.audio());
            for (let t = 0; k === 0 && !hissing(sound) && t < 40; t++) {
              await page.waitForTimeout(50);
              sound = await page.evaluate(() => window.sprayfair.audio());
            }
            if (k === 0 && !hissing(sound))
              throw new Error('the spray makes no sound: ' + JSON.stringify(sound));
          }, sprayOffset(ctx.root, 'Level1'));
          if (!sprayed) throw new Error(`step ${k} (${steps[k].type}) did not end: ${JSON.stringify((await dumpOf(page, ['Sheet'])).objects.Sheet.components.Paper)}`);
        }
        // The bidding screen: the first offer is accepted by touch; the win panel follows.
        await tapButton(page, finger, kAccept);
        const won = ['Canvas/WinPanel/Panel/Next', 'Canvas/WinPanel/Panel/Earned', 'Canvas/Steps'];
        const next = (d) => d.objects[won[0]] && d.objects[won[0]].activeInHierarchy && d.objects[won[0]].components.Button.interactable;
        if (!(await stepUntil(page, won, next, 6))) throw new Error('no win panel after the accepted offer');
        const end = await dumpOf(page, won);
        const slider = end.objects['Canvas/Steps'].components.Slider;
        if (slider.value !== slider.maxValue) throw new Error(`the steps slider is at ${slider.value} of ${slider.maxValue}`);
        const earnedText = end.objects['Canvas/WinPanel/Panel/Earned'].components.Text.text;
        const earned = Number((/^\$(\d+)$/.exec(earnedText) || [])[1]);
        if (!(earned > 0)) throw new Error('the win panel shows no earnings: ' + earnedText);
        if (end.store.Coin !== coinsBefore + earned) throw new Error(`the wallet holds ${end.store.Coin}, not ${coinsBefore} + ${earned}`);
        if (end.store.LevelId !== end.scene.index + 1) throw new Error(`the next level saved is ${end.store.LevelId}`);
        if (!end.storeSaved) throw new Error('the win is only in memory');
        // What the page's storage holds: the desktop's store lines, "i KEY VALUE CHECK".
        const saved = await page.evaluate(() => window.localStorage.getItem('sprayfair.store') || '');
        const records = new Map(saved.split('\n').map((l) => l.split(' ')).filter((w) => w[0] === 'i').map((w) => [w[1], Number(w[2])]));
        for (const key of ['Coin', 'LevelId'])
          if (records.get(key) !== end.store[key])
            throw new Error(`local storage holds ${key} = ${records.get(key)}, the game ${end.store[key]}`);
        // The tab is closed right after the win (no tap on next): a new page resumes there.
        await page.reload();
        await page.waitForFunction(() => window.sprayfair && window.sprayfair.ready);
        // The level's own pack may still be on its way from the cache (the loading screen is up).
        await page.waitForFunction(() => window.sprayfair.waiting() < 0, null, { timeout: 20000 });
        await step(page, 3);
        const back = await dumpOf(page, ['Canvas/Wallet/Total']);
        if (back.scene.index !== end.store.LevelId) throw new Error(`the reload opened ${back.scene.name}, not level index ${end.store.LevelId}`);
        if (back.store.Coin !== end.store.Coin) throw new Error(`the reload has ${back.store.Coin} coins, not ${end.store.Coin}`);
        const total = back.objects['Canvas/Wallet/Total'].components.Text.text;
        if (total !== '$' + end.store.Coin) throw new Error(`the wallet shows ${total}`);
        return `${steps.length} steps, $${earned} earned, resumed at ${back.scene.name}`;
      } finally {
        await context.close();
      }
    },
  },
  {
    name: 'phone probe: 390 x 844 at pixel ratio 3 (887 x 1920 frames), spraying every shipped level with and without a 4x slower CPU, and an untouched level',
    probe: true,
    async run(ctx) {
      // A saved game with every level open, made by the headless game (the desktop's store
      // file is the page's saved text), so the level menu reaches each level by touch.
      const levels = JSON.parse(fs.readFileSync(path.join(ctx.root, 'content/build.json'), 'utf8'))
        .scenes.map((p) => /^scenes\/(Level\d+)\.json$/.exec(p)).filter(Boolean).map((m) => m[1]);
      const store = path.join(ctx.tmp, 'probe-store');
      const script = path.join(ctx.tmp, 'probe.txt');
      fs.writeFileSync(script, `frames 2\ncall SceneControl SceneControl.OpenLevel ${levels[levels.length - 1]}\nframes 2\n`);
      ctx.execFileSync(ctx.headless, ['--headless', '--seed', '1', '--store', store, '--script', script], { stdio: 'pipe' });
      const saved = fs.readFileSync(path.join(store, 'store.sfs'), 'utf8');
      // The page draws at the canvas's own pixel size: no ?size.
      const { context, page } = await ctx.openPage('step=manual&seed=1', saved, kPhone3);
      try {
        const size = await page.evaluate(() => window.sprayfair.frameSize());
        if (size.width !== 887 || size.height !== 1920)
          throw new Error(`the page draws ${size.width}x${size.height}, not the phone's 887x1920`);
        await step(page, 2);
        const finger = await fingers(page);
        const cdp = finger.client;
        await cdp.send('Performance.enable');
        const throttle = (rate) => cdp.send('Emulation.setCPUThrottlingRate', { rate });
        const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
        const runs = { 1: [], 4: [] };
        const idle = {};
        const painted = [];  // whether the spray sounded on each level while swept
        for (const level of levels) {
          await tapButton(page, finger, 'Canvas/LevelMenu/Open');
          await tapButton(page, finger, `Canvas/LevelMenu/Panel/Level${level.slice(5)}`);
          await step(page, 3);
          const opened = await ask(page, { what: 'state' });
          if (opened.scene.name !== level) throw new Error(`the level menu opened ${opened.scene.name}, not ${level}`);
          await tapButton(page, finger, 'Canvas/Intro/Start');
          if (level === levels[1]) {
            // The second level started and left alone: what a frame costs the page when
            // nothing moves (after the start's own animations settle). Not the first, whose
            // finger hint moves until the first stroke.
            await step(page, 120);
            for (const rate of [1, 4]) {
              await throttle(rate);
              const before = await busy();
              const frames = await realTime(page, kProbeSeconds);
              idle[rate] = { frames, busy: ((await busy()) - before) * 1000 };
              await throttle(1);
            }
          }
          // Up to the level's first spray step.
          const steps = recipeSteps(ctx.root, level);
          const spot = sprayOffset(ctx.root, level);
          let k = 0;
          for (; k < steps.length && steps[k].type !== 'SprayTable'; k++)
            if (!(await playStep(page, finger, steps, k, null, spot))) throw new Error(`${level}: step ${k} did not end`);
          if (k === steps.length) throw new Error(`${level} has no spray step`);
          // The spray's hiss sounds while it sprays.
          let hissed = false;
          const hissing = () => page.evaluate(() => window.sprayfair.audio().voices.some((v) => v.loop && v.sounding));
          // A finger held on the sheet and swept across it as fast as touches arrive, while
          // the page runs its own animation loop.
          for (const rate of [1, 4]) {
            await throttle(rate);
            const frames = await realTime(page, kProbeSeconds, async (end) => {
              const began = Date.now();
              const at = () => {
                const t = (Date.now() - began) / 1000;
                return onSheet(-1.9 + 3.8 * Math.abs((t % 2) - 1) - spot.x, 1.6 - ((t * 1.0) % 3.2) - spot.y, size);
              };
              let p = at();
              await finger.press(p.x, p.y, 0);
              for (let moves = 0; Date.now() < end; moves++) {
                p = at();
                await finger.move(p.x, p.y, 0);
                if (moves === 10 && !hissed) hissed = await hissing();
              }
              if (!hissed) hissed = await hissing();  // a slow machine's few moves
              await finger.lift(0);
            });
            await throttle(1);
            // The lift reaches the game before the next finger goes down (else the two meet in
            // one frame and the next tap is never seen beginning).
            await step(page, 2);
            if (frames.length < 3) throw new Error(`${level}: the page's animation loop ran ${frames.length} frames in ${kProbeSeconds} s`);
            runs[rate].push(frames);
          }
          painted.push(hissed);
        }
        if (!painted.every(Boolean)) throw new Error('the finger did not spray on ' + levels.filter((l, i) => !painted[i]).join(', '));
        // What the page shows is the frame the game drew, after all those rectangles.
        await step(page, 1);
        const differ = await page.evaluate(() => window.sprayfair.shownDiffers());
        if (differ !== 0) throw new Error(`the canvas differs from the game's frame in ${differ} pixels`);

        const lines = [`  phone 390x844 at pixel ratio 3, frames ${size.width}x${size.height}, ${kProbeSeconds} s on each level:`];
        for (const rate of [1, 4]) {
          const f = figures(runs[rate]);
          lines.push(`    spraying ${levels.length} levels, ${rate === 1 ? 'no throttle' : `${rate}x throttle`}: ` +
                     `median ${f.fps.toFixed(1)} fps (levels ${f.fpsLow.toFixed(1)} to ${f.fpsHigh.toFixed(1)}), ` +
                     `frame gap median ${f.gap.toFixed(1)} ms, p99 ${f.gap99.toFixed(1)} ms; ` +
                     `wasm frame median ${f.wasm.toFixed(1)} ms, p99 ${f.wasm99.toFixed(1)} ms; ` +
                     `put median ${f.put.toFixed(2)} ms, ${(f.pixels / 1e6).toFixed(2)} Mpx a frame`);
        }
        for (const rate of [1, 4]) {
          const f = figures([idle[rate].frames]);
          const n = idle[rate].frames.length;
          const putting = idle[rate].frames.filter((x) => x.pixels > 0).length;
          lines.push(`    untouched ${levels[1]}, ${rate === 1 ? 'no throttle' : `${rate}x throttle`}: ${f.fps.toFixed(1)} fps, ` +
                     `in the page ${f.callback.toFixed(2)} ms a frame (wasm ${f.wasm.toFixed(2)}, put ${f.put.toFixed(2)}), ` +
                     `main thread busy ${(idle[rate].busy / n).toFixed(2)} ms a frame, ${putting} of ${n} frames put pixels`);
        }
        // Each level at 4x: where the slow frames are, and what they drew.
        runs[4].forEach((frames, i) => {
          const f = figures([frames]);
          const slowest = frames.reduce((a, b) => (b.wasm > a.wasm ? b : a));
          lines.push(`      ${levels[i]} 4x: ${f.fps.toFixed(1)} fps, gap p99 ${f.gap99.toFixed(1)} ms, wasm median ` +
                     `${f.wasm.toFixed(1)} ms, p99 ${f.wasm99.toFixed(1)} ms, slowest ${slowest.wasm.toFixed(1)} ms ` +
                     `(${(slowest.pixels / 1e6).toFixed(2)} Mpx), ${frames.filter((x) => x.wasm > 16).length} of ${frames.length} over 16 ms`);
        });
        console.log(lines.join('\n'));
        const f1 = figures(runs[1]), f4 = figures(runs[4]);
        return `spraying ${f1.fps.toFixed(1)} fps, ${f4.fps.toFixed(1)} fps at 4x throttle; canvas equals the game's frame`;
      } finally {
        await context.close();
      }
    },
  },
];
