/**
 * Resolves once the screen shows what is on it now: after the next paint. A window that is not
 * shown paints nothing, so it does not wait for one there, nor long when it is hidden meanwhile.
 */
export function nextPaint() {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 250);
  });
}
