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
    name: 'frame-time probe: 600 frames of spraying',
    probe: true,
    async run(ctx) {
      const { context, page } = await ctx.openPage(kQuery);
      try {
        await page.evaluate(() => window.sprayfair.step(2));
        const start = await page.evaluate(() => window.sprayfair.query({ what: 'locate', path: 'Canvas/Intro/Start' }));
        if (start.found && start.shown) {
          await touch(page, 'touchStart', start.x, start.y);
          await touch(page, 'touchEnd', start.x, start.y);
          await page.evaluate(() => window.sprayfair.step(90));
        }
        // A finger held on the sheet, sweeping left and right.
        if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
        const client = sessions.get(page);
        const box = await page.evaluate(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return { left: r.left, top: r.top, sx: r.width / 540, sy: r.height / 960 };
        });
        const at = (x, y) => [{ x: box.left + x * box.sx, y: box.top + y * box.sy, id: 0 }];
        await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(150, 500) });
        const times = [];
        for (let i = 0; i < 600; i++) {
          const x = 150 + 240 * Math.abs(((i / 60) % 2) - 1);
          await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(x, 420 + (i % 120)) });
          times.push(...(await page.evaluate(() => window.sprayfair.step(1))));
        }
        await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        times.sort((a, b) => a - b);
        const median = times[Math.floor(times.length / 2)];
        const p99 = times[Math.floor(times.length * 0.99)];
        return `median ${median.toFixed(2)} ms, 99th percentile ${p99.toFixed(2)} ms (logic and drawing in wasm)`;
      } finally {
        await context.close();
      }
    },
  },
];
