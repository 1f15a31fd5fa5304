"""The history of saved files through the real program: every save keeps the text it
replaced, in the user's data folder, and the next run lists and reads it back."""

import json

from notepad_harness import DriverSession


def test_three_saves_are_listed_and_read_back_after_a_restart(
    program, environment, editor_server, editor_url, home, tmp_path
):
    notes = tmp_path / "notes"
    notes.mkdir()
    path = notes / "liste.txt"
    texts = ["zéro\n", "un\ndeux\n", "trois\n", "quatre\n"]
    path.write_text(texts[0], encoding="utf-8")
    with DriverSession(program, environment) as session:
        session.wait_for_page(editor_url)
        for text in texts[1:]:
            answer = session.invoke("save_text_file", {"path": str(path), "content": text, "encoding": "UTF-8"})
            assert "stamp" in answer["ok"], answer
    assert path.read_text(encoding="utf-8") == texts[-1]
    assert sorted(p.name for p in notes.iterdir()) == ["liste.txt"], "nothing beside the file"

    with DriverSession(program, environment) as session:
        session.wait_for_page(editor_url)
        listed = session.invoke("list_versions", {"path": str(path)})["ok"]
        assert [version["size"] for version in listed] == [len(text.encode()) for text in reversed(texts[:-1])], listed
        assert listed[0]["time"] >= listed[1]["time"] >= listed[2]["time"]
        read = [session.invoke("read_version", {"path": str(path), "id": version["id"]})["ok"] for version in listed]
        assert read == [{"text": text, "encoding": "UTF-8"} for text in reversed(texts[:-1])]
        assert session.invoke("read_version", {"path": str(path), "id": "0" * 64}) == {
            "error": "Historique inaccessible : aucune version " + "0" * 64 + " de ce fichier"
        }

        # A person can find the file's index and its texts by hand.
        store = home / ".local/share/tessavin-notepad/history"
        (index,) = [json.loads(p.read_text()) for p in (store / "files").glob("*.json")]
        assert index["path"] == str(path)
        assert {v["id"] for v in index["versions"]} == {v["id"] for v in listed}

        # A text the page is about to drop is kept as the newest version, in the file's encoding.
        kept = {"path": str(path), "content": "gardé\n", "encoding": "ISO-8859-1"}
        assert session.invoke("keep_version", kept) == {"ok": None}
        newest = session.invoke("list_versions", {"path": str(path)})["ok"][0]
        assert newest["size"] == 6, newest
        assert session.invoke("read_version", {"path": str(path), "id": newest["id"], "encoding": "ISO-8859-1"}) == {
            "ok": {"text": "gardé\n", "encoding": "ISO-8859-1"}
        }
        assert path.read_text(encoding="utf-8") == texts[-1], "the file is left as it is"

        assert session.invoke("forget_versions", {"path": str(path)}) == {"ok": None}
        assert session.invoke("list_versions", {"path": str(path)}) == {"ok": []}
