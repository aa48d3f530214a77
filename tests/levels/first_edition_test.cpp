// Saved progress names an episode and a level number, so the shipped episodes 1-5 must keep the
// first edition's levels where they were; later editions only add episodes after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/resources.h"

namespace {

// One string per episode, with its words in level order. Adjacent literals are joined without a
// separator, so a string split over two lines needs the space at the end of its first part, or two
// words would merge.
const char* const kFirstEdition[5] = {
    "SUN CAT DOG FISH MOON TREE BOOK STAR CAR BALL HAT EGG CAKE BIRD RAIN SHOE FIRE HOUSE BEAR SNOW",
    "WATER HEART BREAD TRAIN CLOCK BOAT HORSE PHONE MONEY BABY KISS LEAF GAME PLANE WORLD SMILE WIND PHOTO FLAG GIFT",
    "FLOWER MUSIC MONKEY LIGHT PARTY FOOD RICE DANCE BEACH PLANT DRINK SLEEP GLASSES CLOTHES CITY SCHOOL POLICE "
    "MOUNTAIN WINTER FRUIT",
    "MEDAL TEAR INSECT DOCTOR TOOL MAGIC CIRCUS CINEMA LETTER TRAVEL NIGHT SPACE IDEA FEAR LUCK PEACE LOVE TIME "
    "FAMILY DESSERT",
    "CHRISTMAS WEDDING VEGETABLE TEMPERATURE MATHEMATICS LABORATORY SCIENCE SECURITY CONSTRUCTION INSTRUMENT MUSEUM "
    "SURPRISE CLEANING SECRET INTERNET ENERGY SINGER LAUGHTER FARM HALLOWEEN",
};

TEST(FirstEdition, ItsHundredLevelsKeepTheirEpisodeAndNumber) {
    for (int e = 1; e <= 5; ++e) {
        SCOPED_TRACE("episode " + std::to_string(e));
        std::ifstream in(std::filesystem::path(eng::Resources::root()) /
                         ("Levels/Episode-" + std::to_string(e) + ".json"));
        ASSERT_TRUE(in);
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json episode = nlohmann::json::parse(text.str());
        std::istringstream words(kFirstEdition[e - 1]);
        std::string word;
        // Declared outside the loop because its final value is checked afterwards.
        std::size_t i = 0;
        for (; words >> word; ++i) {
            // Ends the test before a missing level is indexed.
            ASSERT_LT(i, episode["allLevels"].size());
            const auto& level = episode["allLevels"][i];
            // Level numbers are stored as text and count from 1, so index 0 must hold "1".
            EXPECT_EQ(level["levelNumber"], std::to_string(i + 1));
            EXPECT_EQ(level["defaultAnswer"], word) << "level " << i + 1;
        }
        // Counts the words in the table above, not the levels in the file, so a slip in the table
        // shows up while extra levels after the twentieth are allowed.
        EXPECT_EQ(i, 20u);
    }
}

}  // namespace
