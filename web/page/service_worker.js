// Keeps the site for visits without the network. The build writes the site's
// version in place of @SITE_VERSION@ (a hash over its files), so a changed
// site is a new worker: it fills a cache of its own and, once in charge,
// deletes the caches of older versions.
'use strict';

const kVersion = '@SITE_VERSION@';
const kCache = `tarmelin-${kVersion}`;
// The build fills in the list: not formatted, for the name between @ signs.
// clang-format off
const kFiles = [@SITE_FILES@];
// clang-format on

self.addEventListener('install', (event) => {
  event.waitUntil(
      caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
      caches.keys()
          .then(
              (names) => Promise.all(names.filter((n) => n.startsWith('tarmelin-') && n !== kCache)
                                         .map((n) => caches.delete(n))))
          .then(() => self.clients.claim()));
});

// The site's own files from the cache (the page whatever its query), the
// rest from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
                        .then((cache) => cache.match(request, {ignoreSearch: true}))
                        .then((hit) => hit || fetch(request)));
});
