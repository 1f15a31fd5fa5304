// The page keeps a copy of itself for starts while its server is unreachable
// (service-worker.js); a page that cannot do that still works while the server answers.
export function keepPageOffline(serviceWorker = globalThis.navigator?.serviceWorker) {
  if (!serviceWorker) return Promise.resolve(null);
  return serviceWorker
    .register('./service-worker.js', { updateViaCache: 'none' })
    .then((registration) => registration.update().then(() => registration))
    .catch((error) => {
      console.warn(`The editor page's offline copy was not updated: ${error?.message ?? error}`);
      return null;
    });
}
