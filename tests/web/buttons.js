// Every button a finger must hit, measured where the page draws it: on a 360 x 640 and a
// 390 x 844 phone, each held upright and on its side, every button of the start screen, the
// level menu, the sound panel, the bidding screen (its offers, the last one and the best one
// after its advert) and the win panel is at least 48 CSS pixels each way. One page plays the first level (upright) and is turned to each phone's size at
// each of those moments, so all four are measured on the same screens.
'use strict';
const fs = require('fs');
const path = require('path');

const kPhones = [
  { name: '360x640', width: 360, height: 640 },
  { name: '640x360', width: 640, height: 360 },
  { name: '390x844', width: 390, height: 844 },
  { name: '844x390', width: 844, height: 390 },
];
const kFinger = 48;  // CSS pixels, each way
const kDevice = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

const ask = (page, q) => page.evaluate((question) => window.sprayfair.query(question), q);
const step = (page, n, dt) => page.evaluate(([count, t]) => window.sprayfair.step(count, t), [n, dt || 1 / 60]);

// Finger 0 through Chrome's touch input, at frame pixels (y down); `frames` stepped after.
async function finger(page) {
  const client = await page.context().newCDPSession(page);
  const box = async () => page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const size = window.sprayfair.frameSize();
    return { left: r.left, top: r.top, sx: r.width / size.width, sy: r.height / size.height, size };
  });
  const send = async (type, x, y, frames) => {
    const b = await box();
    const touchPoints = type === 'touchEnd' ? [] : [{ x: b.left + x * b.sx, y: b.top + y * b.sy, id: 0 }];
    await client.send('Input.dispatchTouchEvent', { type, touchPoints });
    await step(page, frames);
  };
  return {
    press: (x, y, frames = 1) => send('touchStart', x, y, frames),
    move: (x, y, frames = 1) => send('touchMove', x, y, frames),
    lift: (frames = 1) => send('touchEnd', 0, 0, frames),
    size: async () => (await box()).size,
  };
}

// Taps a shown button where the page laid it out.
async function tap(page, f, target) {
  const at = await ask(page, { what: 'locate', path: target });
  if (!at.found || !at.shown) throw new Error(`no ${target} on screen`);
  await f.press(at.x, at.y, 1);
  await f.lift(30);  // what it opens has come in
}

// A point of the sheet's plane (world units) in frame pixels, as the levels' camera at
// (0, 0, -10) with 60 degrees sees it.
function onSheet(wx, wy, size) {
  const halfH = 10 * Math.tan(Math.PI / 6), halfW = (halfH * size.width) / size.height;
  return { x: ((wx / halfW + 1) * size.width) / 2, y: size.height - ((wy / halfH + 1) * size.height) / 2 };
}

function readContent(root, file) {
  return JSON.parse(fs.readFileSync(path.join(root, 'content', file), 'utf8'));
}

// Where the can's paint lands from the finger's point: the drag's offset along the nozzle.
function sprayOffset(scene) {
  const tools = scene.objects.find((o) => o.name === 'Tools');
  const can = tools.children.find((o) => o.name === 'Spray');
  const nozzle = can.children.find((o) => o.name === 'Nozzle');
  const offset = can.components.find((c) => c.type === 'Spray').fields.offset;
  const turn = nozzle.rotation || [0, 0, 0];
  const pitch = (turn[0] * Math.PI) / 180, yaw = (turn[1] * Math.PI) / 180;
  const dx = Math.cos(pitch) * Math.sin(yaw), dy = -Math.sin(pitch), dz = Math.cos(pitch) * Math.cos(yaw);
  const reach = -offset[2] / dz;
  return { x: offset[0] + dx * reach, y: offset[1] + dy * reach };
}

// Plays the first level to its bidding screen by touch: spray steps row by row, flat tools
// flicked their way, until the sheet opens the next step (the bidding screen after the last).
async function playFirstLevel(page, f, root) {
  const scene = readContent(root, 'scenes/Level1.json');
  const painting = scene.objects.find((o) => o.name === 'Painting');
  const recipe = readContent(root, painting.components.find((c) => c.type === 'PaperManager').fields.levelObjects.paperTable);
  const steps = recipe.fields.toolTables.map((t) => readContent(root, t).type);
  const spot = sprayOffset(scene);
  const accept = 'Canvas/Bid/Panel/Remaining/Accept';
  const ended = async (k) => {
    const d = await ask(page, { what: 'dump', paths: ['Sheet', accept] });
    return k + 1 === steps.length ? d.objects[accept].activeInHierarchy : d.objects.Sheet.components.Paper.currentStep > k;
  };
  const waitFor = async (k, seconds) => {
    for (let t = 0; t < seconds; t += 0.2) {
      if (await ended(k)) return true;
      await step(page, 6, 1 / 30);
    }
    return ended(k);
  };
  const size = await f.size();
  for (let k = 0; k < steps.length; k++) {
    if (steps[k] === 'SprayTable') {
      let done = false;
      for (let pass = 0; pass < 3 && !done; pass++) {
        for (let y = 1.8; y > -1.9; y -= 0.45) {
          const a = onSheet(-1.9 - spot.x, y - spot.y, size), b = onSheet(1.9 - spot.x, y - spot.y, size);
          await f.press(a.x, a.y, 2);
          for (let i = 1; i <= 8; i++) await f.move(a.x + ((b.x - a.x) * i) / 8, a.y, 2);
          await f.lift(1);
        }
        done = await waitFor(k, 2.5);
      }
      if (!done) throw new Error(`the first level's step ${k} did not end`);
      continue;
    }
    const tool = { HandTable: 'Hand', ScrapperTable: 'Scrapper', NewsPaperTable: 'NewsPaper', BowlTable: 'Bowl' }[steps[k]];
    if (!tool) throw new Error(`no way to play a ${steps[k]} step`);
    const drags = (await ask(page, { what: 'dump', paths: ['Tools/' + tool] })).objects['Tools/' + tool].components;
    const dir = (drags.BowlDrag || drags.PaperDrag).lockDirection.directionEnum;
    const u = size.height / 960;
    const dx = (dir === 'right' ? 120 : dir === 'left' ? -120 : 0) * u, dy = (dir === 'up' ? -120 : dir === 'down' ? 120 : 0) * u;
    await step(page, 24);
    await f.press(size.width / 2, size.height / 2, 2);
    await f.move(size.width / 2 + dx, size.height / 2 + dy, 1);
    await f.lift(1);
    if (!(await waitFor(k, 4))) throw new Error(`the first level's step ${k} (${tool}) did not end`);
  }
}

// The page at a phone's size, once the page and the game have both taken it (the browser's
// resize event may come before the new size shows; a second one settles it) and a frame has
// been drawn there.
async function turnTo(page, phone) {
  await page.setViewportSize({ width: phone.width, height: phone.height });
  for (let tries = 0; ; tries++) {
    await page.waitForFunction(([w, h]) => window.innerWidth === w && window.innerHeight === h, [phone.width, phone.height]);
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    const settled = await page.evaluate(() => {
      const f = window.sprayfair.frameSize();
      const whole = window.sprayfair.query({ what: 'locate', path: 'Canvas' });
      const r = document.getElementById('screen').getBoundingClientRect();
      return Math.abs(whole.width - f.width) < 0.5 && Math.abs(whole.height - f.height) < 0.5 &&
             Math.abs(f.width / f.height - r.width / r.height) < 0.01;
    });
    if (settled) break;
    if (tries > 20) throw new Error(`the page did not take the size ${phone.width} x ${phone.height}`);
    await page.waitForTimeout(50);
  }
  await step(page, 2);
}

// Turns the page to each phone and measures the buttons in `paths` that are shown there;
// answers the faults (buttons under 48 CSS pixels, buttons not shown) and the smallest side.
async function measure(page, moment, paths, faults, smallest) {
  for (const phone of kPhones) {
    await turnTo(page, phone);
    const scale = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.width / window.sprayfair.frameSize().width;  // CSS pixels per frame pixel
    });
    for (const target of paths) {
      const at = await ask(page, { what: 'locate', path: target });
      if (!at.found || !at.shown || !(at.width > 0)) {
        faults.push(`${phone.name} ${moment}: ${target} is not on screen`);
        continue;
      }
      const w = at.width * scale, h = at.height * scale;
      smallest.value = Math.min(smallest.value, w, h);
      if (w < kFinger || h < kFinger) faults.push(`${phone.name} ${moment}: ${target} is ${w.toFixed(1)} x ${h.toFixed(1)} CSS px`);
      // Drawn inside the page's canvas, whole.
      const cw = await page.evaluate(() => window.sprayfair.frameSize());
      if (at.x - at.width / 2 < -0.5 || at.y - at.height / 2 < -0.5 || at.x + at.width / 2 > cw.width + 0.5 || at.y + at.height / 2 > cw.height + 0.5)
        faults.push(`${phone.name} ${moment}: ${target} runs off the ${cw.width} x ${cw.height} screen: ${JSON.stringify(at)}`);
    }
  }
  await turnTo(page, kDevice.viewport);
}

module.exports = [
  {
    name: 'every button is at least 48 CSS pixels each way on 360 x 640 and 390 x 844 phones, upright and on their side',
    async run(ctx) {
      const { context, page } = await ctx.openPage('step=manual&seed=1', undefined, kDevice);
      try {
        await step(page, 2);
        const f = await finger(page);
        const faults = [];
        const smallest = { value: Infinity };
        const shop = ['Background', 'Ground', 'Table'].map((s) => `Canvas/Shop/${s}/Buy`);
        await measure(page, 'start', ['Canvas/LevelMenu/Open', 'Canvas/Settings/Open', 'Canvas/Intro/Start', ...shop], faults, smallest);
        await tap(page, f, 'Canvas/LevelMenu/Open');
        const levels = Array.from({ length: 8 }, (_, i) => `Canvas/LevelMenu/Panel/Level${i + 1}`);
        await measure(page, 'level menu', [...levels, 'Canvas/LevelMenu/Panel/Close'], faults, smallest);
        await tap(page, f, 'Canvas/LevelMenu/Panel/Close');
        await tap(page, f, 'Canvas/Settings/Open');
        await measure(page, 'sound panel', ['Canvas/Settings/Panel/SoundOn', 'Canvas/Settings/Panel/Motion', 'Canvas/Settings/Panel/Close'],
                      faults, smallest);
        await tap(page, f, 'Canvas/Settings/Panel/Close');
        await tap(page, f, 'Canvas/Intro/Start');
        await playFirstLevel(page, f, ctx.root);
        await step(page, 40);  // the screen's pop-in over
        await measure(page, 'bidding', ['Canvas/Bid/Panel/Remaining/Accept', 'Canvas/Bid/Panel/Remaining/Next'], faults, smallest);
        // Through the offers to the best one, its advert watched (the page's adverts play by
        // themselves), to the sale's last buttons.
        const shown = async (target) => (await ask(page, { what: 'locate', path: target })).shown;
        for (let i = 0; i < 6 && !(await shown('Canvas/Bid/Panel/Remaining/Best')); i++) await tap(page, f, 'Canvas/Bid/Panel/Remaining/Next');
        await measure(page, 'last offer', ['Canvas/Bid/Panel/Remaining/Accept', 'Canvas/Bid/Panel/Remaining/Best'], faults, smallest);
        await tap(page, f, 'Canvas/Bid/Panel/Remaining/Best');
        for (let i = 0; i < 40 && !(await shown('Canvas/Bid/Panel/Final/Double')); i++) await step(page, 15);
        await measure(page, 'best offer', ['Canvas/Bid/Panel/Final/Accept', 'Canvas/Bid/Panel/Final/Double'], faults, smallest);
        await tap(page, f, 'Canvas/Bid/Panel/Final/Accept');
        await step(page, 240);
        await measure(page, 'win', ['Canvas/WinPanel/Panel/Next', 'Canvas/LevelMenu/Open', 'Canvas/Settings/Open', ...shop], faults, smallest);
        if (faults.length) throw new Error(`${faults.length} faults, the first: ${faults[0]}`);
        return `the smallest side ${smallest.value.toFixed(1)} CSS px`;
      } finally {
        await context.close();
      }
    },
  },
];
