// The editor page's service worker: the page comes from its server whenever that answers, and
// from the last build kept whole in this origin's cache when it does not. `pageBuild` (the
// build's files and their SHA-256) is written in front of this script when the page is built.
/* global pageBuild */

const cachePrefix = 'tessavin-page-';
const cacheName = cachePrefix + pageBuild.version;
const buildFiles = new Map(
  pageBuild.files.map(({ path, sha256 }) => [new URL(path, self.registration.scope).href, sha256]),
);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Only this build's bytes are kept: a server already serving the next build mid-way fails the
// set, so a kept page never loads another build's scripts.
async function fetchOfThisBuild(url, sha256) {
  const response = await fetch(url, { cache: 'reload' });
  if (!response.ok || response.redirected) throw new Error(`${url}: ${response.status}`);
  const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  if (hex(digest) !== sha256) throw new Error(`${url} is not the file of build ${pageBuild.version}`);
  return response;
}

// Fetches the build's files the cache lacks, every one before any is written.
async function keepBuild() {
  const cache = await caches.open(cacheName);
  const missing = [];
  for (const [url, sha256] of buildFiles) {
    if (!(await cache.match(url))) missing.push([url, sha256]);
  }
  const responses = await Promise.all(missing.map(([url, sha256]) => fetchOfThisBuild(url, sha256)));
  await Promise.all(responses.map((response, index) => cache.put(missing[index][0], response)));
}

// The new build takes over as soon as it is kept whole; the page already shown keeps running on
// the files it loaded, and the next start loads this build's.
self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName).map((name) => caches.delete(name)),
        ),
      ),
  );
});

async function kept(key, unreachable) {
  const response = await caches.open(cacheName).then((cache) => cache.match(key));
  if (!response) throw unreachable;
  return response;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  const key = url.origin + url.pathname;
  // Everything but the build's own files goes to the network as if there were no worker.
  if (!buildFiles.has(key)) return;
  const fromServer = fetch(event.request);
  event.respondWith(fromServer.catch((unreachable) => kept(key, unreachable)));
  // A kept file lost since (the engine may drop its caches) comes back at the next load.
  if (event.request.mode === 'navigate') event.waitUntil(fromServer.then(keepBuild).catch(() => {}));
});
