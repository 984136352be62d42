// Connects the advert controller and the consent dialog to the game: the menu's advert
// calls, the match directors' advert hook and the menu's consent step.
#pragma once

namespace aranea::core { class SceneBuild; }

namespace aranea::ads {

// The persistent advert controller "Anuncios" of every scene, its identifiers and house games
// from the configuration. The first copy stays for the run; later copies remove themselves.
void build_ads_objects(core::SceneBuild& build);

// From now on the menu builds the consent dialog and the menu's and directors' advert calls
// reach Anuncios. Call once at start-up, before the first scene is built.
void connect_game_adverts();
// Back to the defaults that only log (the tests of other parts run that way).
void disconnect_game_adverts();

}  // namespace aranea::ads
