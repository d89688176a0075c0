// The service worker (dist.js writes the build's version and file list above this line):
// keeps the build's files so the game starts without a network, and makes room for a new
// build cleanly. Hashed files never change, so they come from the cache first; the page
// comes from the network first (a new build's page names its new files) and from the cache
// when there is no network. A new build's worker takes over at once and drops the caches of
// the old ones; the saved game lives in local storage, which no cache change touches.
const CACHE = 'sprayfair-' + SF_VERSION;
const hashed = new Set(SF_FILES);
const base = new URL('./', self.location).pathname;  // the folder the worker serves

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(SF_PRECACHE.map((name) => new Request(name, { cache: name === 'index.html' ? 'no-cache' : 'default' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('sprayfair-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// A response worth keeping: whole (a Range answer is not) and fine.
const keepable = (res) => res && res.status === 200 && res.type === 'basic';

async function hashedFile(request, name) {
  const cache = await caches.open(CACHE);
  if (request.cache !== 'reload') {
    const hit = await cache.match(name);
    if (hit) return hit;
  }
  const res = await fetch(request);
  if (keepable(res)) await cache.put(name, res.clone());
  return res;
}

async function page(request) {
  const cache = await caches.open(CACHE);
  try {
    const res = await fetch(request);
    if (keepable(res)) await cache.put('index.html', res.clone());
    return res;
  } catch (e) {
    const hit = await cache.match('index.html');
    if (hit) return hit;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || request.headers.has('range')) return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(base)) return;
  const name = url.pathname.slice(base.length);
  if (hashed.has(name)) event.respondWith(hashedFile(request, name));
  else if (request.mode === 'navigate' || name === '' || name === 'index.html') event.respondWith(page(request));
});
