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

export default defineConfig({
  base: './',
  plugins: [entryAsNotepadPhp],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'safari16',
    chunkSizeWarningLimit: 2000,
  },
  server: { host: '127.0.0.1' },
});
