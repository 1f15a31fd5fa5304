import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { defineConfig } from 'vite';

// The maker's server serves the page as /notepad.php: plain HTML under that
// name works on a PHP server and a static one alike.
const entryAsNotepadPhp = {
  name: 'entry-as-notepad-php',
  enforce: 'post',
  generateBundle(_options, bundle) {
    const entry = bundle['index.html'];
    if (entry) entry.fileName = 'notepad.php';
  },
};

// The service worker beside the page, told the build's files and their SHA-256, so that it keeps
// one build whole and its bytes change with every build (which is how the engine sees an update).
const serviceWorkerOfTheBuild = {
  name: 'service-worker-of-the-build',
  enforce: 'post',
  generateBundle(_options, bundle) {
    const files = Object.values(bundle)
      .map((item) => ({ path: item.fileName, sha256: sha256(item.type === 'chunk' ? item.code : item.source) }))
      .sort((a, b) => a.path.localeCompare(b.path));
    const version = sha256(JSON.stringify(files)).slice(0, 16);
    const worker = readFileSync(new URL('src/offline/service-worker.js', import.meta.url), 'utf8');
    this.emitFile({
      type: 'asset',
      fileName: 'service-worker.js',
      source: `const pageBuild = ${JSON.stringify({ version, files })};\n${worker}`,
    });
  },
};

function sha256(content) {
  return createHash('sha256').update(content).digest('hex');
}

export default defineConfig({
  base: './',
  plugins: [entryAsNotepadPhp, serviceWorkerOfTheBuild],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'safari16',
    chunkSizeWarningLimit: 2000,
  },
  server: { host: '127.0.0.1' },
});
