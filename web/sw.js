// The page offline: every file of the page is kept in the browser's cache
// at the first visit. A request goes to the server first, so that a new
// build is seen at once, and to the cache when the server cannot be
// reached or does not answer within 3 s. scripts/web fills in the list of
// files and the build's version.
'use strict';

const Files = ['./'].concat(/* FILES */[]);
const CacheName = 'chelator-toolset-' + /* VERSION */'dev';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CacheName).then((cache) => cache.addAll(Files))
                        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name !== CacheName)
                                        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

// The network, or the copy when the network fails or does not answer
// within NetworkWaitMs (a server that takes the connection and says
// nothing); with no copy, the network however long it takes. Once the
// network has kept silent, the next requests take the copy at once for
// SilentMs (their requests still go out, and one answered ends it), so
// that a page of many files loads in one wait, not one per file.
const NetworkWaitMs = 3000;
const SilentMs = 30000;
let silentUntil = 0;

function fromNetworkOrCopy(request) {
  return new Promise((resolve) => {
    let answered = false;
    const answer = (response) => {
      if (answered) return;
      answered = true;
      resolve(response);
    };
    const copy = () => caches.match(request, {ignoreSearch: true});
    const timer = setTimeout(() => {
      silentUntil = Date.now() + SilentMs;
      copy().then((cached) => {
        if (cached) answer(cached);
      });
    }, Date.now() < silentUntil ? 0 : NetworkWaitMs);
    fetch(request).then((response) => {
      clearTimeout(timer);
      silentUntil = 0;
      if (response.ok) {
        const kept = response.clone();
        caches.open(CacheName).then((cache) => cache.put(request, kept));
      }
      answer(response);
    }, () => {
      clearTimeout(timer);
      copy().then((cached) => answer(cached || Response.error()), () => answer(Response.error()));
    });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fromNetworkOrCopy(request));
});
