"""The launcher in the player's language, read back from the screen by OCR: Japanese taken
from Windows' preferred languages (Wine takes them from LANG), Russian chosen with the
Language item, shown at once and again at the next start, with a message and the install
screen in each, and launcher.ini, not config.ini, keeping the choice."""
import time
import unittest

from harness import ReleaseCase, Launcher, add_installer, installer_args, make_release, ocr, squeezed, wait_for

# a step that lasts while the screen is read
SCENARIO = """\
say @step 1 2 extract Extracting the package
ramp 30 536870912
exit 0
"""


def reads(launcher, name, language, *texts, timeout=20):
    """Waits until tesseract reads every one of texts on the screen (spaces aside, which the
    reader of CJK drops and adds at will); the text it read."""
    def seen():
        text = squeezed(ocr(launcher.screenshot(name, settle=0.3), language))
        return text if all(squeezed(t) in text for t in texts) else None
    try:
        return wait_for(seen, timeout=timeout, step=0.5, what=" and ".join(texts))
    except TimeoutError:
        raise AssertionError("the screen %s does not read %s: %r" % (name, texts, squeezed(
            ocr(launcher.screenshot(name), language)))) from None


class Languages(ReleaseCase):
    def setUp(self):
        self.release = make_release()
        self.release.write("packages/Duskmarrow (USA).pkg", b"PKG")
        add_installer(self.release, SCENARIO)

    def start(self, **env):
        self.launcher = Launcher(self.release, env=env).start()
        self.launcher.wait_window()
        time.sleep(1.0)

    def test_japanese_from_the_preferred_languages_in_the_menu_a_message_and_the_install_screen(self):
        self.start(LANG="ja_JP.UTF-8")
        # not installed: the menu opens on Installation, on Game package
        reads(self.launcher, "ja-menu", "jpn", "インストール", "ゲームパッケージ")
        self.launcher.key("Down", "Return")  # Install without a package
        reads(self.launcher, "ja-message", "jpn", "先にゲームを選んでください")
        self.launcher.key("Return")
        self.release.write("launcher.ini", "[Paths]\r\nPackage=%s\r\n" % self.release.win("packages/Duskmarrow (USA).pkg"))
        self.launcher.key("Return")
        wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")
        reads(self.launcher, "ja-install", "jpn", "インストール中", "ステップ")

    def test_russian_chosen_with_the_language_item_shows_at_once_and_at_the_next_start(self):
        self.release.write("config.ini", "[Interface]\r\nShowFps=1\r\n")
        self.start()
        reads(self.launcher, "en-menu", "eng", "Installation")
        # Installation is the fourth category; System the fifth, Language its eighth item
        self.launcher.key("Right", *["Down"] * 7, "Return")
        # the picker: Same as Windows, English, Français, Deutsch, Español, Italiano,
        # Português (Brasil), Polski, Русский
        self.launcher.key(*["Down"] * 8, "Return")
        reads(self.launcher, "ru-menu", "rus", "Система", "Язык")
        self.assertEqual(self.release.ini("launcher.ini").get("Interface", "Language"), "ru")
        self.assertEqual(self.release.read("config.ini"), b"[Interface]\r\nShowFps=1\r\n")
        self.launcher.key("Up", "Up", "Return")  # past Make a support file to About
        reads(self.launcher, "ru-message", "rus", "О программе")
        self.launcher.key("Return")
        self.launcher.kill()

        # the next start, with a package chosen meanwhile
        kept = self.release.read("launcher.ini").decode("utf-16")
        package = "[Paths]\r\nPackage=%s\r\n" % self.release.win("packages/Duskmarrow (USA).pkg")
        self.release.write("launcher.ini", (kept + "\r\n" + package).encode("utf-16"))
        self.start()
        reads(self.launcher, "ru-menu-again", "rus", "Установка", "Пакет игры")
        self.launcher.key("Down", "Return")  # Install
        wait_for(lambda: installer_args(self.release), timeout=30, what="the installer to start")
        reads(self.launcher, "ru-install", "rus", "Установка", "Шаг 1 из 2", "МБ из 512 МБ")


if __name__ == "__main__":
    unittest.main()
