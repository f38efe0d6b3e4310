/*
 * Drives the game from an endless coroutine: a wrong answer, the end button hidden, a new game,
 * with a second's wait after each step.
 */
#include "tools/AutoClicker.h"

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "quiz/GameLogic.h"
#include "quiz/GameUI.h"

VANTARO_COMPONENT(AutoClicker) {}

void AutoClicker::Start() { loop_ = StartCoroutine(Loop()); }

void AutoClicker::OnDisable() { StopCoroutine(loop_); }

Routine AutoClicker::Loop() {
    while (true) {
        // The object is looked up again at each step, so no pointer is held across a wait in which
        // it could be destroyed.
        if (auto* logic = World::Current().FindObjectOfType<GameLogic>())
            logic->ChooseAnswer(logic->correctAnswer == 1 ? 2 : 1);
        co_await WaitForSeconds{1};
        if (auto* ui = World::Current().FindObjectOfType<GameUI>()) ui->HideEndGameButton();
        co_await WaitForSeconds{1};
        if (auto* logic = World::Current().FindObjectOfType<GameLogic>()) logic->NewGame(false);
        co_await WaitForSeconds{1};
    }
}
