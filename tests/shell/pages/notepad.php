<!doctype html>
<html>
<head><meta charset="utf-8"><title>Test editor page</title></head>
<body>
  <p>Editor page stand-in for the shell's end-to-end tests.</p>
  <p><a id="blank-https" href="https://example.test/from-link?q=1" target="_blank">https, new window</a></p>
  <p><a id="blank-mailto" href="mailto:someone@example.test" target="_blank">mail, new window</a></p>
  <p><a id="blank-other-scheme" href="ftp://example.test/file" target="_blank">ftp, new window</a></p>
  <p><a id="same-window" href="#same-window-target">same window</a></p>
  <p><a id="prevented" href="https://example.test/prevented" target="_blank">handled by the page</a></p>
  <p id="same-window-target">target</p>
  <script>
    document.getElementById('prevented').addEventListener('click', (event) => event.preventDefault());
  </script>
</body>
</html>
