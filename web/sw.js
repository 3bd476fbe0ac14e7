// The page offline: every file of the page is kept in the browser's cache
// at the first visit. A request goes to the server first, so that a new
// build is seen at once, and to the cache when the server cannot be
// reached. scripts/web fills in the list of files and the build's version.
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CacheName).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then((cached) =>
      cached || Response.error())));
});
